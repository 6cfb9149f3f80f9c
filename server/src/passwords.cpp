/*
 * Keeps the password fields of stored objects encrypted at rest with the Windows data-protection
 * API, and turns them back into plain text on demand. An encrypted value is the marker prefix
 * followed by the protected bytes as lowercase hex; a value without the prefix counts as plain
 * text. ProtectPasswords encrypts plain values and empties withheld ones, and
 * ProtectPasswordsWithChildren does this for an object and its children. ResolveWithheldPasswords
 * fills a withheld password in an incoming object from the stored object it names, but only when
 * the account still matches. RevealPassword reverses Protect.
 */
#include <server/passwords.h>

#include <wincrypt.h>

#include <string.h>

// A control character first: no password typed in an edit field starts so.
const char kProtectedPrefix[] = "\x01ZQP1:";

namespace {

// sizeof counts the terminating NUL, so subtracting one leaves only the prefix characters.
const size_t kPrefixLength = sizeof kProtectedPrefix - 1;

BOOL IsProtected(const CString& text)
{
    // A text shorter than the prefix differs at its terminating NUL, so it never matches.
    return strncmp(text, kProtectedPrefix, kPrefixLength) == 0;
}

CString Protect(const CString& plain)
{
    // The blob points straight into the string's buffer and leaves out the terminator, which is
    // why RevealPassword rebuilds the text from cbData.
    DATA_BLOB in = {(DWORD)plain.GetLength(), (BYTE*)(LPCTSTR)plain};
    DATA_BLOB out = {};
    // Local-machine scope lets any account on this computer unprotect the value, and forbidding UI
    // means no prompt can block a service. On failure the Win32 error code is thrown as a long.
    if (!CryptProtectData(&in, L"", NULL, NULL, NULL,
                          CRYPTPROTECT_UI_FORBIDDEN | CRYPTPROTECT_LOCAL_MACHINE, &out))
        throw (long)GetLastError();
    static const char kDigits[] = "0123456789abcdef";
    CString text(kProtectedPrefix);
    // Each byte becomes two digits, high nibble first: for example 0x3C gives "3c".
    for (DWORD i = 0; i < out.cbData; ++i) {
        text += kDigits[out.pbData[i] >> 4];
        text += kDigits[out.pbData[i] & 15];
    }
    LocalFree(out.pbData);
    return text;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    // Only lowercase is accepted, which matches what Protect writes; any other character gives -1.
    return -1;
}

// Calls visit(ENeoBlob& account, ENeoBlob& password) with each run-as
// account of the object: in the field tables a password field follows its
// account's field.
template <class Visit>
void ForEachRunAs(CPPersistBase* object, Visit visit)
{
    // A password field pairs with whichever field came just before it, so a password field that
    // comes first is never visited.
    const StoredField* previous = NULL;
    object->GetStoredFields().ForEach([&](const StoredField& field) {
        if (previous && (field.flags & StoredField::kPassword))
            visit(*static_cast<ENeoBlob*>(previous->locate(object)),
                  *static_cast<ENeoBlob*>(field.locate(object)));
        previous = &field;
    });
}

}  // namespace

// Returns FALSE when a stored password was found at the named place but its account name differs;
// that field is then left empty.
BOOL ResolveWithheldPasswords(CNeoDatabase* database, CPPersistBase* incoming)
{
    BOOL honoured = TRUE;
    ForEachRunAs(incoming, [&](ENeoBlob& account, ENeoBlob& field) {
        NeoID id = 0;
        int place = 0;
        if (!WithheldPasswordSource(field, &id, &place))
            return;
        // Emptied first, so a missing source object or a missing place leaves the field empty
        // instead of still withheld.
        field.empty();
        CNeoRef<CPPersistBase> source(CPPersistBase::FindByID(database, kClassPersistBase, id));
        if (!source)
            return;
        int at = 0;
        ForEachRunAs(source.get(), [&](ENeoBlob& storedAccount, ENeoBlob& stored) {
            // place counts run-as pairs in the source in visiting order, so only the pair at that
            // index is used.
            if (at++ != place)
                return;
            // Account names compare without case, as the system's logon does.
            if (storedAccount.getText().CompareNoCase(account.getText()) == 0)
                field = stored;
            else
                honoured = FALSE;
        });
    });
    return honoured;
}

BOOL ProtectPasswords(CPPersistBase* object)
{
    BOOL changed = FALSE;
    object->ForEachPassword([&](ENeoBlob& field) {
        CString text = field.getText();
        if (IsWithheldPassword(field))
            field.empty();
        else if (!text.IsEmpty() && !IsProtected(text))
            field.setText(Protect(text));
        else
            return;
        changed = TRUE;
    });
    return changed;
}

void ProtectPasswordsWithChildren(CNeoDatabase* database, CPPersistBase* object)
{
    CNeoFoundObjects children;
    FindChildren(database, kClassPersistBase, object->getID(), TRUE, &children);
    children.Add(object);
    object->refer();
    for (int i = 0; i < children.GetSize(); ++i) {
        CPPersistBase* child = children.at<CPPersistBase>(i);
        if (ProtectPasswords(child))
            child->setDirty(kNeoChanged);
    }
}

void RevealPasswords(CPPersistBase* object)
{
    object->ForEachPassword([](ENeoBlob& field) {
        CString text = field.getText();
        if (IsProtected(text))
            field.setText(RevealPassword(text));
    });
}

CString RevealPassword(const CString& stored)
{
    if (!IsProtected(stored))
        return stored;
    // An odd trailing hex digit is ignored, because the length below is halved with integer
    // division.
    const char* hex = (LPCTSTR)stored + kPrefixLength;
    size_t length = strlen(hex) / 2;
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
        if (high < 0 || low < 0)
            return CString();
        bytes[i] = (char)(high << 4 | low);
    }
    DATA_BLOB in = {(DWORD)length, (BYTE*)&bytes[0]};
    DATA_BLOB out = {};
    if (!CryptUnprotectData(&in, NULL, NULL, NULL, NULL, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return CString();
    CString plain((const char*)out.pbData, (int)out.cbData);
    // The plain text is wiped from the API's buffer before LocalFree returns it to the system.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}
