// CZQMessage: one message, built by a script or read from a mailbox.
#include "objects.h"

#include <framework/file.h>

#include <ctype.h>
#include <time.h>

namespace {

// A COM object wrapping one CAttachmentMailMessage. Each property and method reads or changes
// builder_ and returns S_OK; failures are reported through the int result out-parameters.
class Message : public atl::DispatchObject<IZQMessage, &IID_IZQMessage>,
                public IMessageBuilder {
public:
    // The inherited multipart SetAutomaticFields gives a new message its MIME-Version, Message-Id,
    // X-Mailer and a multipart/mixed boundary before the Date is stamped with the current time.
    Message()
    {
        builder_.SetAutomaticFields();
        builder_.SetDate(time(nullptr));
    }

    // One identity for IZQMessage and IMessageBuilder.
    STDMETHODIMP QueryInterface(REFIID riid, void** object) override
    {
        return DispatchObject::QueryInterface(riid, object);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return DispatchObject::AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return DispatchObject::Release(); }
    // The pointer refers into this object, so it stays valid only while a reference to the object
    // is held.
    CAttachmentMailMessage* STDMETHODCALLTYPE Builder() override { return &builder_; }

    STDMETHODIMP get_MessageObject(IUnknown** object) override;
    STDMETHODIMP get_Body(BSTR* text) override;
    STDMETHODIMP put_Body(BSTR text) override;
    STDMETHODIMP get_Subject(BSTR* text) override;
    STDMETHODIMP put_Subject(BSTR text) override;
    STDMETHODIMP get_From(BSTR* text) override;
    STDMETHODIMP put_From(BSTR text) override;
    STDMETHODIMP AddAttachment(BSTR path, int* result) override;
    STDMETHODIMP AddToRecipient(BSTR address) override;
    STDMETHODIMP AddCcRecipient(BSTR address) override;
    STDMETHODIMP AddBccRecipient(BSTR address) override;
    STDMETHODIMP AddBodyFromFile(BSTR path, int* result) override;
    STDMETHODIMP get_MessageId(LONG* number) override;
    STDMETHODIMP GetToRecipient(int index, BSTR* address, int* result) override;
    STDMETHODIMP GetCcRecipient(int index, BSTR* address, int* result) override;
    STDMETHODIMP get_CcCount(LONG* count) override;
    STDMETHODIMP get_ToCount(LONG* count) override;
    STDMETHODIMP get_AttachmentCount(LONG* count) override;
    STDMETHODIMP SaveAttachmentToFile(int index, BSTR* path, int* result) override;
    STDMETHODIMP GetOriginalAttachmentName(int index, BSTR* name) override;

protected:
    // Gives the IMessageBuilder view of this object for that IID and null for any other; no AddRef
    // is made here.
    void* QueryOther(REFIID riid) override
    {
        return riid == IID_IMessageBuilder ? static_cast<IMessageBuilder*>(this) : nullptr;
    }

private:
    HRESULT GetRecipient(CMailMessage::RecipientList list, int index, BSTR* address,
                         int* result);
    bool IsAttachment(int index) const
    {
        return index >= 0 && index < builder_.AttachmentCount();
    }

    CAttachmentMailMessage builder_;
};

// The caller receives an owned reference, so the count is raised before returning this object cast
// through IZQMessage.
STDMETHODIMP Message::get_MessageObject(IUnknown** object)
{
    *object = static_cast<IZQMessage*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP Message::get_Body(BSTR* text)
{
    *text = DwToBstr(builder_.Text());
    return S_OK;
}

STDMETHODIMP Message::put_Body(BSTR text)
{
    builder_.SetText(BstrToDw(text));
    return S_OK;
}

STDMETHODIMP Message::get_Subject(BSTR* text)
{
    *text = DwToBstr(builder_.Subject());
    return S_OK;
}

STDMETHODIMP Message::put_Subject(BSTR text)
{
    builder_.SetSubject(BstrToDw(text));
    return S_OK;
}

STDMETHODIMP Message::get_From(BSTR* text)
{
    *text = DwToBstr(builder_.From());
    return S_OK;
}

STDMETHODIMP Message::put_From(BSTR text)
{
    builder_.SetFrom(BstrToDw(text));
    return S_OK;
}

// Every attachment is typed application/octet-stream. An unreadable file gives -1 in result, and
// no part is added.
STDMETHODIMP Message::AddAttachment(BSTR path, int* result)
{
    *result = builder_.AttachFile(atl::BstrToAnsi(path).c_str(), DwMime::kTypeApplication,
                                  DwMime::kSubtypeOctetStream);
    return S_OK;
}

STDMETHODIMP Message::AddToRecipient(BSTR address)
{
    builder_.AddTo(BstrToDw(address));
    return S_OK;
}

STDMETHODIMP Message::AddCcRecipient(BSTR address)
{
    builder_.AddCc(BstrToDw(address));
    return S_OK;
}

STDMETHODIMP Message::AddBccRecipient(BSTR address)
{
    builder_.AddBcc(BstrToDw(address));
    return S_OK;
}

STDMETHODIMP Message::AddBodyFromFile(BSTR path, int* result)
{
    *result = builder_.SetTextFromFile(atl::BstrToAnsi(path).c_str());
    return S_OK;
}

STDMETHODIMP Message::get_MessageId(LONG* number)
{
    *number = builder_.MessageNumber();
    return S_OK;
}

// Recipient throws outside the list, so the index is checked first. For example, with two To
// addresses, index 2 gives kMailBadRecipientIndex and an empty string.
HRESULT Message::GetRecipient(CMailMessage::RecipientList list, int index, BSTR* address,
                              int* result)
{
    bool inList = index >= 0 && index < builder_.NumRecipients(list);
    *result = inList ? kMailSuccess : kMailBadRecipientIndex;
    *address = DwToBstr(inList ? builder_.Recipient(list, index) : DwString());
    return S_OK;
}

STDMETHODIMP Message::GetToRecipient(int index, BSTR* address, int* result)
{
    return GetRecipient(CMailMessage::kTo, index, address, result);
}

STDMETHODIMP Message::GetCcRecipient(int index, BSTR* address, int* result)
{
    return GetRecipient(CMailMessage::kCc, index, address, result);
}

STDMETHODIMP Message::get_CcCount(LONG* count)
{
    *count = builder_.NumRecipients(CMailMessage::kCc);
    return S_OK;
}

STDMETHODIMP Message::get_ToCount(LONG* count)
{
    *count = builder_.NumRecipients(CMailMessage::kTo);
    return S_OK;
}

STDMETHODIMP Message::get_AttachmentCount(LONG* count)
{
    *count = builder_.AttachmentCount();
    return S_OK;
}

STDMETHODIMP Message::SaveAttachmentToFile(int index, BSTR* path, int* result)
{
    *result = kMailSuccess;
    if (!IsAttachment(index)) {
        *result = kMailBadAttachmentIndex;
        return S_OK;
    }
    // Part 0 holds the message text, so attachment index 0 is body part 1.
    CMailBodyPart part = builder_.GetBodyPart(index + 1);
    DwString bytes;
    switch (part.TransferEncodingEnum()) {
    case DwMime::kCte7bit:
        bytes = part.Body();
        break;
    case DwMime::kCteQuotedPrintable:
        bytes = DwDecodeQuotedPrintable(part.Body());
        break;
    case DwMime::kCteBase64:
        bytes = DwDecodeBase64(part.Body());
        break;
    // An unrecognised encoding still writes the raw body but reports kMailUnknownEncoding. A later
    // file error replaces that result.
    default:
        bytes = part.Body();
        *result = kMailUnknownEncoding;
        break;
    }
    std::string target = atl::BstrToAnsi(path ? *path : nullptr);
    CFile file;
    CFileException error;
    // If the file cannot be created, the exception's cause becomes the result, and the call still
    // returns S_OK.
    if (!file.Open(target.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary,
                   &error)) {
        *result = error.m_cause;
        return S_OK;
    }
    // CFile::Write and Close throw a heap CFileException on failure. Its cause is kept, and Delete
    // frees it as MFC requires.
    try {
        file.Write(bytes.data(), UINT(bytes.length()));
        file.Close();
    } catch (CFileException* written) {
        *result = written->m_cause;
        written->Delete();
    }
    return S_OK;
}

STDMETHODIMP Message::GetOriginalAttachmentName(int index, BSTR* name)
{
    std::string found;
    if (IsAttachment(index)) {
        CMailBodyPart part = builder_.GetBodyPart(index + 1);
        // The disposition is lowercased so that "filename" matches in any case, which also
        // lowercases the returned name.
        std::string lower(part.Disposition().data(), part.Disposition().length());
        for (char& c : lower)
            c = (char)tolower((unsigned char)c);
        // The name is the text between the first two double quotes. For example, attachment;
        // filename="Report.PDF" gives report.pdf. With "filename" present but no closing quote,
        // the whole lowercased disposition is returned. Without "filename", or for a bad index,
        // the name is empty.
        size_t open = lower.find('"');
        size_t close = open == std::string::npos ? open : lower.find('"', open + 1);
        if (lower.find("filename") == std::string::npos)
            found.clear();
        else if (close != std::string::npos)
            found = lower.substr(open + 1, close - open - 1);
        else
            found = lower;
    }
    *name = atl::AnsiToBstr(found.c_str());
    return S_OK;
}

}  // namespace

// The class lives in an anonymous namespace, so this factory is the only way other files get a
// message object.
HRESULT CreateMessageObject(REFIID riid, void** object)
{
    return Message::Create<Message>(riid, object);
}
