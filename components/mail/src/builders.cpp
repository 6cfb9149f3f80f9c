// The message builders.
#include <mail/builders.h>

#include <stdio.h>
#include <sys/stat.h>

namespace {

// The X-Mailer text that SetAutomaticFields writes into each message it is called on.
const char kMailer[] = "Vantorel Mailer 1.0";

// A header text that cannot start a new header line.
DwString HeaderText(const DwString& text)
{
    // Text without CR, LF or NUL is returned unchanged. Otherwise each such byte becomes a space,
    // keeping the length, so "a\r\nb" gives "a  b" and can no longer begin a header line of its
    // own.
    if (text.find_first_of("\r\n") == DwString::npos && text.find('\0') == DwString::npos)
        return text;
    DwString clean(text.data(), text.length());
    for (size_t i = 0; i < clean.length(); ++i)
        if (clean[i] == '\r' || clean[i] == '\n' || clean[i] == '\0')
            clean.replace(i, 1, " ", 1);
    return clean;
}

// The list value is used directly as an index into kNames, so only values 0 to 2 name a header.
const char* ListName(CMailMessage::RecipientList list)
{
    static const char* const kNames[] = {"To", "Cc", "Bcc"};
    return kNames[list];
}

}  // namespace

// Returns -1 when the path is null or when stat or fopen fails, and 0 otherwise. The bytes are
// cleared first, so a failure leaves them empty.
int ReadFileBytes(const char* path, DwString& bytes)
{
    bytes = DwString();
    struct stat info;
    if (!path || stat(path, &info) != 0)
        return -1;
    FILE* file = fopen(path, "rb");
    if (!file)
        return -1;
    // Reserving the size reported by stat lets the chunked appends fill the buffer without
    // reallocating.
    bytes.reserve((size_t)info.st_size);
    char chunk[65536];
    size_t got;
    // A file whose reported size is 0 is not read at all, and its bytes stay empty.
    while (info.st_size > 0 && (got = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.append(chunk, got);
    fclose(file);
    return 0;
}

// ---- CMailBodyPart ----

CMailBodyPart::CMailBodyPart() : mType("Text"), mSubtype("Plain"), mEncoding("7bit") {}

// GetBodyPart returns this for an out-of-range index. Fill writes no Content-Type or
// Content-Transfer-Encoding for its empty values.
CMailBodyPart CMailBodyPart::Empty()
{
    CMailBodyPart part;
    part.mType = part.mSubtype = part.mEncoding = DwString();
    return part;
}

// ---- CMailMessage ----

CMailMessage::CMailMessage() : mMessage(new DwMessage()) {}

CMailMessage::~CMailMessage()
{
    delete mMessage;
}

// FieldBody creates each field when it is absent. Each call also draws a fresh Message-Id.
void CMailMessage::SetAutomaticFields()
{
    DwHeaders& headers = mMessage->Headers();
    headers.MimeVersion().FromString("1.0");
    headers.MessageId().CreateDefault();
    headers.XMailer().FromString(kMailer);
}

const DwString& CMailMessage::From()
{
    DwField* field = mMessage->Headers().FindField("From");
    if (!field || !field->FieldBody())
        return mEmpty;
    // Assemble rebuilds the text from the mailbox parts when they were changed, so the returned
    // text matches them.
    field->FieldBody()->Assemble();
    return field->FieldBody()->AsString();
}

const DwString& CMailMessage::Subject()
{
    DwField* field = mMessage->Headers().FindField("Subject");
    // No Assemble is needed here because the Subject text is already current.
    return field && field->FieldBody() ? field->FieldBody()->AsString() : mEmpty;
}

void CMailMessage::SetFrom(const DwString& text)
{
    DwMailboxList& from = mMessage->Headers().From();
    from.FromString(HeaderText(text));
    // FromString replaces only the text. Parse then fills the mailbox parts that later reads and
    // assembly use.
    from.Parse();
}

void CMailMessage::SetSubject(const DwString& text)
{
    mMessage->Headers().Subject().FromString(HeaderText(text));
}

void CMailMessage::AddRecipient(RecipientList list, const DwString& text)
{
    DwMailbox* mailbox = new DwMailbox(HeaderText(text));
    mailbox->Parse();
    // The list field is created by the first recipient added to it.
    List(list, true)->AddAddress(mailbox);
}

DwAddressList* CMailMessage::List(RecipientList list, bool create)
{
    DwHeaders& headers = mMessage->Headers();
    // With create false, a read-only query returns NULL instead of adding an empty To, Cc or Bcc
    // field.
    if (!create && !headers.HasField(ListName(list)))
        return NULL;
    return (DwAddressList*)&headers.FieldBody(ListName(list));
}

int CMailMessage::NumRecipients(RecipientList list)
{
    DwAddressList* addresses = List(list, false);
    return addresses ? addresses->NumAddresses() : 0;
}

DwString CMailMessage::Recipient(RecipientList list, int index)
{
    DwAddressList* addresses = List(list, false);
    // An absent list throws the same exception as a bad index, which AddressAt throws itself.
    if (!addresses)
        throw DwBoundsException();
    DwAddress& address = addresses->AddressAt(index);
    address.Assemble();
    return address.AsString();
}

void CMailMessage::SetDate(time_t when)
{
    mMessage->Headers().Date().FromLocalTime(when);
}

const DwString& CMailMessage::AsString()
{
    // Modified parts reach the text here, while an unchanged parsed message gives back its own
    // bytes.
    mMessage->Assemble();
    return mMessage->AsString();
}

void CMailMessage::FromString(const DwString& text)
{
    mMessage->FromString(text);
    // FromString does not mark the message itself modified, so the parsed tree keeps the given
    // text until parts are changed.
    mMessage->Parse();
}

void CMailMessage::DeleteBodyParts()
{
    mMessage->Body().DeleteBodyParts();
}

// ---- CMultipartMailMessage ----

void CMultipartMailMessage::SetAutomaticFields()
{
    CMailMessage::SetAutomaticFields();
    DwMediaType& type = mMessage->Headers().ContentType();
    type.SetType(DwMime::kTypeMultipart);
    type.SetSubtype(DwMime::kSubtypeMixed);
    // Level 0 adds no digits, giving "Boundary-=_" followed by random letters.
    type.CreateBoundary(0);
}

int CMultipartMailMessage::NumberOfParts() const
{
    return mMessage->Body().NumBodyParts();
}

CMailBodyPart CMultipartMailMessage::GetBodyPart(int index) const
{
    // An out-of-range index returns an empty part instead of throwing.
    if (index < 0 || index >= NumberOfParts())
        return CMailBodyPart::Empty();
    DwBodyPart& source = mMessage->Body().BodyPartAt(index);
    source.Assemble();
    DwHeaders& headers = source.Headers();
    CMailBodyPart part;
    // Only fields that are present are copied. Without a Content-Type, the defaults "Text"/"Plain"
    // from the constructor remain.
    if (headers.HasField("Content-Type")) {
        part.SetType(headers.ContentType().TypeStr());
        part.SetSubtype(headers.ContentType().SubtypeStr());
    }
    if (headers.HasField("Content-Transfer-Encoding"))
        part.SetTransferEncoding(headers.ContentTransferEncoding().AsString());
    if (headers.HasField("Content-Description"))
        part.SetDescription(headers.ContentDescription().AsString());
    if (headers.HasField("Content-Disposition"))
        part.SetDisposition(headers.ContentDisposition().AsString());
    part.SetBody(source.Body().AsString());
    return part;
}

namespace {

void Fill(DwBodyPart& target, const CMailBodyPart& part)
{
    DwHeaders& headers = target.Headers();
    // Type and subtype are written only when both are set.
    if (!part.Type().empty() && !part.Subtype().empty()) {
        headers.ContentType().SetTypeStr(HeaderText(part.Type()));
        headers.ContentType().SetSubtypeStr(HeaderText(part.Subtype()));
    }
    if (!part.TransferEncoding().empty()) {
        DwMechanism& encoding = headers.ContentTransferEncoding();
        encoding.FromString(HeaderText(part.TransferEncoding()));
        // Parse after FromString brings the encoding enum into step with the new text.
        encoding.Parse();
    }
    if (!part.Description().empty())
        headers.ContentDescription().FromString(HeaderText(part.Description()));
    if (!part.Disposition().empty()) {
        DwDispositionType& disposition = headers.ContentDisposition();
        disposition.FromString(HeaderText(part.Disposition()));
        disposition.Parse();
    }
    // The body is stored as given, without header cleaning.
    target.Body().FromString(part.Body());
}

}  // namespace

void CMultipartMailMessage::SetBodyPart(int index, const CMailBodyPart& part)
{
    if (index < 0)
        return;
    DwBody& body = mMessage->Body();
    // Missing parts are padded with empty ones. For example, index 2 on a body with no parts adds
    // three parts and fills the third.
    while (body.NumBodyParts() <= index)
        body.AddBodyPart(new DwBodyPart());
    Fill(body.BodyPartAt(index), part);
}

void CMultipartMailMessage::AddBodyPart(const CMailBodyPart& part)
{
    DwBodyPart* target = new DwBodyPart();
    mMessage->Body().AddBodyPart(target);
    Fill(*target, part);
}

// ---- CAttachmentMailMessage ----

void CAttachmentMailMessage::SetText(const DwString& text)
{
    CMailBodyPart part;
    part.SetBody(text);
    // The text always occupies part 0, with the default Text/Plain/7bit headers.
    SetBodyPart(0, part);
}

DwString CAttachmentMailMessage::Text() const
{
    // With no parts, the whole body text is returned.
    return NumberOfParts() ? GetBodyPart(0).Body() : mMessage->Body().AsString();
}

int CAttachmentMailMessage::SetTextFromFile(const char* path)
{
    DwString bytes;
    if (ReadFileBytes(path, bytes) != 0)
        return -1;
    SetText(bytes);
    return 0;
}

int CAttachmentMailMessage::AttachFile(const char* path, int type, int subtype)
{
    DwString bytes;
    if (ReadFileBytes(path, bytes) != 0)
        return -1;
    CMailBodyPart part;
    part.SetType(type);
    part.SetSubtype(subtype);
    part.SetTransferEncoding(DwMime::kCteBase64);
    // The filename is the path exactly as passed.
    DwString disposition("attachment; filename=\"");
    disposition.append(path);
    disposition.append("\"");
    part.SetDisposition(disposition);
    part.SetBody(DwEncodeBase64(bytes));
    // With no parts yet, the attachment goes to index 1, so SetBodyPart pads index 0 with an empty
    // part reserved for the text.
    if (NumberOfParts() == 0)
        SetBodyPart(1, part);
    else
        AddBodyPart(part);
    return 0;
}

int CAttachmentMailMessage::AttachmentCount() const
{
    // Part 0 is the text, so attachments are the parts after it, never fewer than 0.
    int count = NumberOfParts() - 1;
    return count < 0 ? 0 : count;
}
