// The component base, entities, headers, fields and bodies.
#include <mail/mime.h>

#include "owned_items.h"

#include <string.h>

void DwMessageComponent::FromString(const DwString& text)
{
    // Marks only the parent as modified; this component's own flag stays as it was.
    mString = text;
    if (mParent)
        mParent->SetModified();
}

void DwMessageComponent::SetModified()
{
    // Marks this component and each ancestor, stopping at the first one already marked. The mark
    // makes the next Assemble rebuild the text instead of reusing it.
    for (DwMessageComponent* c = this; c && !c->mIsModified; c = c->mParent)
        c->mIsModified = true;
}

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

}  // namespace

// ---- DwField ----

DwField::DwField(const DwField& other)
    : DwMessageComponent(other), mFieldNameStr(other.mFieldNameStr),
      mFieldBodyStr(other.mFieldBodyStr), mFieldBody(NULL)
{
    // The body is cloned and re-parented, so changes to it mark this field rather than the
    // original.
    if (other.mFieldBody) {
        mFieldBody = (DwFieldBody*)other.mFieldBody->Clone();
        mFieldBody->SetParent(this);
    }
}

void DwField::Parse()
{
    // The name is the text before the first colon, minus trailing whitespace; without a colon the
    // whole text is the name and the body is empty. The body runs from the first non-blank after
    // the colon across folded lines (an LF followed by space or tab), minus trailing whitespace
    // and line ends. For example, "Subject:  Hi\r\n there\r\n" gives "Subject" and "Hi\r\n there".
    // Both are views of mString, not copies.
    mIsModified = false;
    const char* s = mString.data();
    size_t n = mString.length();
    size_t colon = mString.find(':');
    size_t nameEnd = colon == DwString::npos ? n : colon;
    size_t e = nameEnd;
    while (e > 0 && strchr(" \t\r\n", s[e - 1]))
        --e;
    mFieldNameStr = mString.substr(0, e);
    size_t start = colon == DwString::npos ? n : colon + 1;
    while (start < n && IsBlank(s[start]))
        ++start;
    size_t end = start;
    while (end < n) {
        const char* lf = (const char*)memchr(s + end, '\n', n - end);
        if (!lf) {
            end = n;
            break;
        }
        end = lf - s;
        if (end + 1 < n && IsBlank(s[end + 1])) {
            ++end;
            continue;
        }
        break;
    }
    while (end > start && strchr(" \t\r\n", s[end - 1]))
        --end;
    mFieldBodyStr = mString.substr(start, end - start);
    // The old body is deleted and a new one is made for the parsed name, so any pointer to the
    // previous body is invalid after Parse.
    delete mFieldBody;
    mFieldBody = DwFieldBody::NewFieldBody(mFieldNameStr, mFieldBodyStr, this);
    mFieldBody->Parse();
}

void DwField::Assemble()
{
    // Rebuilds the text as name, ": ", body and CRLF, so the original spacing and folding are lost
    // once the field is modified.
    if (!mIsModified)
        return;
    DwString text(mFieldNameStr);
    text.append(": ");
    if (mFieldBody) {
        mFieldBody->Assemble();
        mFieldBodyStr = mFieldBody->AsString();
    }
    text.append(mFieldBodyStr);
    text.append("\r\n");
    mString = text;
    mIsModified = false;
}

void DwField::SetFieldNameStr(const DwString& name)
{
    mFieldNameStr = name;
    SetModified();
}

void DwField::SetFieldBody(DwFieldBody* body)
{
    // Takes ownership of body and deletes the previous one; passing the current body again changes
    // nothing.
    if (body == mFieldBody)
        return;
    delete mFieldBody;
    mFieldBody = body;
    if (body)
        body->SetParent(this);
    SetModified();
}

// ---- DwHeaders ----

DwHeaders::DwHeaders(const DwHeaders& other) : DwMessageComponent(other)
{
    CloneItems(other.mFields, mFields, this);
}

void DwHeaders::Parse()
{
    // Deletes the existing fields, then splits the text into fields at each LF not followed by a
    // space or tab. Each field keeps its line end, and a last line without an LF runs to the end.
    // Each field's text is a view into the headers text.
    mIsModified = false;
    DeleteItems(mFields);
    const char* s = mString.data();
    size_t n = mString.length();
    size_t start = 0;
    while (start < n) {
        size_t end = start;
        for (;;) {
            const char* lf = (const char*)memchr(s + end, '\n', n - end);
            if (!lf) {
                end = n;
                break;
            }
            end = lf - s + 1;
            if (end < n && IsBlank(s[end]))
                continue;
            break;
        }
        DwField* field = new DwField(mString.substr(start, end - start), this);
        field->Parse();
        mFields.push_back(field);
        start = end;
    }
}

void DwHeaders::Assemble()
{
    // Unmodified fields return their stored text from Assemble, so only changed fields are
    // rebuilt.
    if (!mIsModified)
        return;
    DwString text;
    for (DwField* field : mFields) {
        field->Assemble();
        text.append(field->AsString());
    }
    mString = text;
    mIsModified = false;
}

DwField& DwHeaders::FieldAt(int index) const
{
    return ItemAt(mFields, index);
}

void DwHeaders::AddField(DwField* field)
{
    InsertItem(mFields, (int)mFields.size(), field, this);
}

void DwHeaders::AddFieldAt(int index, DwField* field)
{
    InsertItem(mFields, index, field, this);
}

DwField* DwHeaders::FindField(const char* name) const
{
    // Returns the first field whose name matches with ASCII case folding.
    for (DwField* field : mFields)
        if (field->FieldNameStr().EqualsNoCase(name))
            return field;
    return NULL;
}

void DwHeaders::RemoveField(const char* name)
{
    // Walks backward so that erasing an entry does not skip the next one. Every field with the
    // name is deleted.
    for (size_t i = mFields.size(); i-- > 0;)
        if (mFields[i]->FieldNameStr().EqualsNoCase(name)) {
            delete mFields[i];
            mFields.erase(mFields.begin() + i);
            SetModified();
        }
}

void DwHeaders::DeleteAllFields()
{
    if (!mFields.empty())
        SetModified();
    DeleteItems(mFields);
}

DwFieldBody& DwHeaders::FieldBody(const char* name)
{
    // Creates the field, and then its body, when either is missing, so the returned body is always
    // owned by a field in this list. A new field goes after the existing ones.
    DwField* field = FindField(name);
    if (!field) {
        field = new DwField(DwString(), this);
        field->SetFieldNameStr(name);
        AddField(field);
    }
    if (!field->FieldBody())
        field->SetFieldBody(DwFieldBody::NewFieldBody(name, DwString(), field));
    return *field->FieldBody();
}

// ---- DwEntity ----

DwEntity::DwEntity(const DwString& text, DwMessageComponent* parent, DwClassId id,
                   const char* name)
    : DwMessageComponent(text, parent, id, name), mHeaders(new DwHeaders(DwString(), this)),
      mBody(new DwBody(DwString(), this))
{
}

DwEntity::DwEntity(const DwEntity& other)
    : DwMessageComponent(other), mHeaders((DwHeaders*)other.mHeaders->Clone()),
      mBody((DwBody*)other.mBody->Clone())
{
    mHeaders->SetParent(this);
    mBody->SetParent(this);
    // The body's parts were parsed under the copied headers.
}

DwEntity::~DwEntity()
{
    delete mHeaders;
    delete mBody;
}

void DwEntity::Parse()
{
    // Splits at the first empty line, meaning an LF followed by LF or CRLF. The headers keep their
    // last line end, and the body starts after the empty line. Text that is empty or starts with
    // an empty line has no headers; text without one is all headers. For example, "A:
    // 1\r\n\r\nbody" gives headers "A: 1\r\n" and body "body".
    mIsModified = false;
    const char* s = mString.data();
    size_t n = mString.length();
    size_t headerEnd = 0, bodyStart = 0;
    if (n == 0 || s[0] == '\n' || (n >= 2 && s[0] == '\r' && s[1] == '\n')) {
        bodyStart = s[0] == '\n' ? 1 : (n >= 2 ? 2 : n);
    } else {
        // The first empty line: an LF followed by LF or by CR LF.
        headerEnd = bodyStart = n;
        for (size_t pos = 0; pos < n;) {
            const char* lf = (const char*)memchr(s + pos, '\n', n - pos);
            if (!lf)
                break;
            size_t i = lf - s;
            if (i + 1 < n && s[i + 1] == '\n') {
                headerEnd = i + 1;
                bodyStart = i + 2;
                break;
            }
            if (i + 2 < n && s[i + 1] == '\r' && s[i + 2] == '\n') {
                headerEnd = i + 1;
                bodyStart = i + 3;
                break;
            }
            pos = i + 1;
        }
    }
    // The headers are parsed first because the body reads its Content-Type from this entity's
    // headers.
    mHeaders->TakeText(mString.substr(0, headerEnd));
    mHeaders->Parse();
    mBody->TakeText(mString.substr(bodyStart));
    mBody->Parse();
}

// The text of one Assemble: written in place, in one buffer of its final
// length, so that a deep tree copies each byte once.
struct DwAssembly {
    DwString text;
    char* bytes;
    size_t pos;

    // The buffer is sized up front and unshared. Put does no bounds checks, so the lengths written
    // must add up to no more than the length given here, which comes from AssembledLength.
    explicit DwAssembly(size_t length) : bytes(NULL), pos(0)
    {
        text.resize(length);
        bytes = text.MutableData();
    }
    void Put(const char* p, size_t n)
    {
        memcpy(bytes + pos, p, n);
        pos += n;
    }
    void Put(const DwString& s) { Put(s.data(), s.length()); }
    // What was written from `start` on, as a view of the whole text.
    DwString Since(size_t start) const { return DwString(text, start, pos - start); }
};

void DwEntity::Assemble()
{
    if (!mIsModified)
        return;
    // AssembledLength must run first: it assembles the headers and sizes the buffer that
    // WriteAssembled then fills.
    DwAssembly out(AssembledLength());
    WriteAssembled(out);
}

size_t DwEntity::AssembledLength()
{
    if (!mIsModified)
        return mString.length();
    mHeaders->Assemble();
    // The 2 is the CRLF of the empty line between headers and body.
    return mHeaders->AsString().length() + 2 + mBody->AssembledLength();
}

void DwEntity::WriteAssembled(DwAssembly& out)
{
    if (!mIsModified) {
        out.Put(mString);
        return;
    }
    // Afterwards this entity's text is a view into the shared assembly buffer, as are the texts of
    // the modified components written below it.
    size_t start = out.pos;
    out.Put(mHeaders->AsString());
    out.Put("\r\n", 2);
    mBody->WriteAssembled(out);
    mString = out.Since(start);
    mIsModified = false;
}

// ---- DwBody ----

DwBody::DwBody(const DwBody& other)
    : DwMessageComponent(other), mPreamble(other.mPreamble), mEpilogue(other.mEpilogue),
      mMessage(NULL)
{
    CloneItems(other.mParts, mParts, this);
    if (other.mMessage) {
        mMessage = (DwMessage*)other.mMessage->Clone();
        mMessage->SetParent(this);
    }
}

DwBody::~DwBody()
{
    DeleteContents();
}

void DwBody::DeleteContents()
{
    // Detaches the parts and message before deleting them, so the members never point at freed
    // entities.
    std::vector<DwEntity*> contents(mParts.begin(), mParts.end());
    if (mMessage)
        contents.push_back(mMessage);
    mParts.clear();
    mMessage = NULL;
    DeleteEntities(contents);
}

void DwBody::DeleteEntities(std::vector<DwEntity*> entities)
{
    // Each entity's body is emptied before the entity is deleted, so no
    // destructor ever reaches a level below its own.
    while (!entities.empty()) {
        DwEntity* entity = entities.back();
        entities.pop_back();
        DwBody& body = *entity->mBody;
        // Children are queued before their parent is deleted, so one loop frees the whole tree
        // whatever its depth.
        entities.insert(entities.end(), body.mParts.begin(), body.mParts.end());
        if (body.mMessage)
            entities.push_back(body.mMessage);
        body.mParts.clear();
        body.mMessage = NULL;
        delete entity;
    }
}

int DwBody::Nesting() const
{
    // Counts body ancestors, capped at kMaxNesting. Parse stops splitting at the cap, which bounds
    // how deep parsing goes.
    int depth = 0;
    for (DwMessageComponent* c = mParent; c && depth < kMaxNesting; c = c->Parent())
        if (c->ClassId() == kCidBody)
            ++depth;
    return depth;
}

DwMediaType* DwBody::ContentType() const
{
    // Returns NULL when the parent is not an entity or its headers lack Content-Type.
    DwEntity* entity = dynamic_cast<DwEntity*>(mParent);
    if (!entity || !entity->Headers().HasField("Content-Type"))
        return NULL;
    return &entity->Headers().ContentType();
}

namespace {

// A delimiter line "--boundary" found in a body text.
struct Delimiter {
    size_t lineStart;  // where the line break before it begins
    size_t lineEnd;    // after the LF that ends the delimiter line
    bool closing;
};

// The next delimiter at or after `from`: "--" boundary at the start of the
// text or of a line, whatever follows it on its line; "--" right after the
// boundary makes it the closing one.
bool FindDelimiter(const DwString& text, const DwString& boundary, size_t from, Delimiter& found)
{
    // Searching for an LF from pos - 1 lets a line that begins exactly at pos count. The line
    // break before a delimiter belongs to it, so the part before ends without one. For example, in
    // "pre\r\n--b\r\npart\r\n--b--\r\n" with boundary "b", the first delimiter spans 3 to 10 and
    // the closing one spans 14 to 23.
    const char* s = text.data();
    size_t n = text.length(), b = boundary.length();
    size_t pos = from;
    while (pos < n) {
        size_t at;
        if (pos == 0) {
            at = 0;
        } else {
            const char* lf = (const char*)memchr(s + pos - 1, '\n', n - pos + 1);
            if (!lf)
                return false;
            at = lf - s + 1;
        }
        // pos moves one past the line start, so a failed match goes on to the next line.
        pos = at + 1;
        if (at + 2 + b > n || s[at] != '-' || s[at + 1] != '-' ||
            memcmp(s + at + 2, boundary.data(), b) != 0)
            continue;
        size_t after = at + 2 + b;
        bool closing = after + 1 < n && s[after] == '-' && s[after + 1] == '-';
        const char* lf = (const char*)memchr(s + after, '\n', n - after);
        found.lineEnd = lf ? (size_t)(lf - s) + 1 : n;
        found.lineStart = at;
        if (at >= 1 && s[at - 1] == '\n')
            found.lineStart = at >= 2 && s[at - 2] == '\r' ? at - 2 : at - 1;
        found.closing = closing;
        return true;
    }
    return false;
}

}  // namespace

void DwBody::Parse()
{
    // Ends with no parts when there is no Content-Type or the nesting cap is reached. A message
    // type makes the whole text one embedded message. A multipart type with a boundary splits into
    // preamble, parts and epilogue: in the FindDelimiter example, the preamble is "pre", the one
    // part is "part" and the epilogue is empty.
    mIsModified = false;
    DeleteContents();
    mPreamble = mEpilogue = DwString();
    DwMediaType* type = ContentType();
    if (!type || Nesting() >= kMaxNesting)
        return;
    if (type->Type() == DwMime::kTypeMessage) {
        mMessage = new DwMessage(mString, this);
        mMessage->Parse();
        return;
    }
    if (type->Type() != DwMime::kTypeMultipart)
        return;
    DwString boundary = type->Boundary();
    if (boundary.empty())
        return;
    Delimiter d;
    if (!FindDelimiter(mString, boundary, 0, d)) {
        mPreamble = mString;
        return;
    }
    mPreamble = mString.substr(0, d.lineStart);
    // A body that never closes ends its last part at the end of the text and has no epilogue.
    while (!d.closing) {
        size_t partStart = d.lineEnd;
        Delimiter next;
        bool more = FindDelimiter(mString, boundary, partStart, next);
        size_t partEnd = more ? next.lineStart : mString.length();
        // Two delimiter lines back to back make the next line start fall before this part's start;
        // the part is then empty.
        if (partEnd < partStart)
            partEnd = partStart;
        DwBodyPart* part = new DwBodyPart(mString.substr(partStart, partEnd - partStart), this);
        part->Parse();
        mParts.push_back(part);
        if (!more)
            return;
        d = next;
    }
    mEpilogue = mString.substr(d.lineEnd);
}

void DwBody::Assemble()
{
    if (!mIsModified)
        return;
    DwAssembly out(AssembledLength());
    WriteAssembled(out);
}

namespace {

const char kDelimiterStart[] = "\r\n--";
const char kLineEnd[] = "\r\n";
const char kClosingEnd[] = "--\r\n";

}  // namespace

size_t DwBody::AssembledLength()
{
    // Unmodified bodies, and bodies without parts or a message, reuse their text. A multipart body
    // counts the preamble, then "\r\n--", the boundary and "\r\n" before each part, then "\r\n--",
    // the boundary, "--\r\n" and the epilogue. For example, boundary "b" with one part "x" and an
    // empty preamble and epilogue gives 17.
    if (!mIsModified || (!mMessage && mParts.empty()))
        return mString.length();
    if (mMessage)
        return mMessage->AssembledLength();
    DwMediaType* type = ContentType();
    size_t boundary = type ? type->Boundary().length() : 0;
    size_t total = mPreamble.length() + 4 + boundary + 4 + mEpilogue.length();
    for (DwBodyPart* part : mParts)
        total += 4 + boundary + 2 + part->AssembledLength();
    return total;
}

void DwBody::WriteAssembled(DwAssembly& out)
{
    size_t start = out.pos;
    // Writes in the same order, with the same boundary, that AssembledLength counted; the two must
    // agree, since the buffer was sized from that count.
    if (!mIsModified || (!mMessage && mParts.empty())) {
        out.Put(mString);
    } else if (mMessage) {
        mMessage->WriteAssembled(out);
    } else {
        DwMediaType* type = ContentType();
        DwString boundary = type ? type->Boundary() : DwString();
        out.Put(mPreamble);
        for (DwBodyPart* part : mParts) {
            out.Put(kDelimiterStart, 4);
            out.Put(boundary);
            out.Put(kLineEnd, 2);
            part->WriteAssembled(out);
        }
        out.Put(kDelimiterStart, 4);
        out.Put(boundary);
        out.Put(kClosingEnd, 4);
        out.Put(mEpilogue);
    }
    // Only a modified body takes a view of the new text; an unmodified one keeps its own.
    if (mIsModified)
        mString = out.Since(start);
    mIsModified = false;
}

DwBodyPart& DwBody::BodyPartAt(int index) const
{
    return ItemAt(mParts, index);
}

void DwBody::AddBodyPart(DwBodyPart* part)
{
    InsertItem(mParts, (int)mParts.size(), part, this);
}

void DwBody::InsertBodyPartAt(int index, DwBodyPart* part)
{
    InsertItem(mParts, index, part, this);
}

void DwBody::DeleteBodyParts()
{
    // The text held the parts too: without them the body is empty.
    if (!mParts.empty())
        mString = DwString();
    std::vector<DwEntity*> parts(mParts.begin(), mParts.end());
    mParts.clear();
    DeleteEntities(parts);
    SetModified();
}

void DwBody::SetPreamble(const DwString& text)
{
    // Used at the next assembly only when the body has parts; otherwise the stored text is written
    // as it is.
    mPreamble = text;
    SetModified();
}

void DwBody::SetEpilogue(const DwString& text)
{
    mEpilogue = text;
    SetModified();
}
