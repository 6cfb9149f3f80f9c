// The message model: the corpus parses and assembles back to its own bytes,
// its structure, what a rebuilt message holds, and bad input.
#include "corpus.h"
#include "dw_text.h"
#include "mark_modified.h"

#include <mail/mime.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Parsing and assembling with nothing changed must give the input back byte for byte for each
// corpus message. The empty check keeps an empty message from passing the round trip trivially.
TEST(Corpus, UnchangedMessagesAssembleToTheirOwnBytes)
{
    for (const char* name : kCorpus) {
        SCOPED_TRACE(name);
        DwString original = CorpusMessage(name);
        ASSERT_FALSE(original.empty());
        DwMessage message(original);
        message.Parse();
        message.Assemble();
        EXPECT_EQ(Text(message.AsString()), Text(original));
    }
}

// A rebuilt message parses to the same structure as the original.
TEST(Corpus, RebuiltMessagesKeepTheirStructure)
{
    for (const char* name : kCorpus) {
        SCOPED_TRACE(name);
        DwMessage original(CorpusMessage(name));
        original.Parse();
        // MarkAllModified is applied so that Assemble rebuilds the text. A fresh parse of that
        // text is then compared by field count, part count and field names in order.
        MarkAllModified(original);
        original.Assemble();
        DwMessage again(original.AsString());
        again.Parse();
        EXPECT_EQ(again.Headers().NumFields(), original.Headers().NumFields());
        EXPECT_EQ(again.Body().NumBodyParts(), original.Body().NumBodyParts());
        for (int i = 0; i < again.Headers().NumFields(); ++i)
            EXPECT_EQ(Text(again.Headers().FieldAt(i).FieldNameStr()),
                      Text(original.Headers().FieldAt(i).FieldNameStr()));
        // A second rebuild must give the same bytes as the first, so the rebuilt form is a fixed
        // point after one pass.
        MarkAllModified(again);
        again.Assemble();
        EXPECT_EQ(Text(again.AsString()), Text(original.AsString())) << "rebuilding is stable";
    }
}

TEST(Corpus, MultipartStructure)
{
    // multipart.eml holds a two-part multipart as its first part and a base64 attachment as its
    // second. The preamble and the part bodies come back without the line break before the next
    // delimiter, while the epilogue, after the last delimiter, keeps its trailing CRLF.
    DwMessage message(CorpusMessage("multipart.eml"));
    message.Parse();
    DwBody& body = message.Body();
    ASSERT_EQ(body.NumBodyParts(), 2);
    EXPECT_EQ(Text(body.Preamble()), "This is the preamble.");
    EXPECT_EQ(Text(body.Epilogue()), "The epilogue.\r\n");
    DwBody& inner = body.BodyPartAt(0).Body();
    ASSERT_EQ(inner.NumBodyParts(), 2);
    EXPECT_EQ(Text(inner.BodyPartAt(0).Body().AsString()), "Plain text.");
    EXPECT_EQ(Text(inner.Preamble()), "");
    DwBodyPart& attachment = body.BodyPartAt(1);
    EXPECT_EQ(attachment.Headers().ContentTransferEncoding().AsEnum(), DwMime::kCteBase64);
    // The 768 decoded bytes run 0 to 255 three times, so each byte equals its index modulo 256.
    DwString bytes = DwDecodeBase64(attachment.Body().AsString());
    ASSERT_EQ(bytes.length(), 768u);
    for (size_t i = 0; i < bytes.length(); ++i)
        ASSERT_EQ((unsigned char)bytes[i], i % 256);
    EXPECT_EQ(Text(attachment.Headers().ContentDisposition().FindParameter("filename")->Value()),
              "bytes.bin");
    // Index 2 is one past the last part, so BodyPartAt throws instead of returning a part.
    EXPECT_THROW(body.BodyPartAt(2), DwBoundsException);
}

// headers_only.eml parses to two fields and an empty body, and body_only.eml to no fields with all
// its text as body. The null body for lf_only.eml skips that check; its parts are checked below.
TEST(Corpus, EntitySplitsAndContainedMessages)
{
    struct Case {
        const char* name;
        int fields;
        const char* body;
    } cases[] = {
        {"headers_only.eml", 2, ""},
        {"body_only.eml", 0, "No headers at all.\r\n"},
        {"lf_only.eml", 3, NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DwMessage message(CorpusMessage(c.name));
        message.Parse();
        EXPECT_EQ(message.Headers().NumFields(), c.fields);
        if (c.body) {
            EXPECT_EQ(Text(message.Body().AsString()), c.body);
        }
    }
    DwMessage lf(CorpusMessage("lf_only.eml"));
    lf.Parse();
    ASSERT_EQ(lf.Body().NumBodyParts(), 2) << "a boundary in single quotes";
    EXPECT_EQ(Text(lf.Body().BodyPartAt(1).Body().AsString()), "second");

    // The last part of broken.eml runs to the end of the text with no closing delimiter. All of
    // its text is taken as headers, its body is empty and there is no epilogue. The first part's
    // base64 still decodes to "ABC", but with errors flagged.
    DwMessage broken(CorpusMessage("broken.eml"));
    broken.Parse();
    ASSERT_EQ(broken.Body().NumBodyParts(), 2) << "parts up to the end without a closing delimiter";
    EXPECT_EQ(Text(broken.Body().BodyPartAt(1).Body().AsString()), "");
    EXPECT_EQ(Text(broken.Body().BodyPartAt(1).Headers().AsString()), "no header break at all");
    EXPECT_EQ(Text(broken.Body().Epilogue()), "");
    bool errors = false;
    EXPECT_EQ(Text(DwDecodeBase64(broken.Body().BodyPartAt(0).Body().AsString(), &errors)), "ABC");
    EXPECT_TRUE(errors);

    DwMessage outer(CorpusMessage("rfc822.eml"));
    outer.Parse();
    // A message/rfc822 body holds a parsed message of its own, reached through Message(), not as a
    // body part.
    ASSERT_TRUE(outer.Body().Message() != NULL);
    EXPECT_EQ(Text(outer.Body().Message()->Headers().Subject().AsString()), "Inside");
}

TEST(Corpus, HeaderFieldsAndFieldBodies)
{
    DwMessage message(CorpusMessage("plain.eml"));
    message.Parse();
    DwHeaders& h = message.Headers();
    EXPECT_EQ(Text(h.Subject().AsString()), "A folded\r\n\tsubject line") << "the fold stays";
    // The third of the three addresses in To is a group of two mailboxes. dynamic_cast checks it
    // is a DwGroup, while the entry at index 1 is cast straight to DwMailbox.
    DwAddressList& to = h.To();
    ASSERT_EQ(to.NumAddresses(), 3);
    DwMailbox& carol = (DwMailbox&)to.AddressAt(1);
    EXPECT_EQ(Text(carol.FullName()), "Carol");
    EXPECT_EQ(Text(carol.AddrSpec()), "carol@example.test");
    DwGroup* team = dynamic_cast<DwGroup*>(&to.AddressAt(2));
    ASSERT_TRUE(team != NULL);
    EXPECT_EQ(Text(team->GroupName()), "team");
    EXPECT_EQ(team->MailboxList().NumMailboxes(), 2);
    // The full name keeps the quotes it was written with.
    EXPECT_EQ(Text(h.From().MailboxAt(0).FullName()), "\"Ann Smith\"");
    DwDateTime& date = h.Date();
    EXPECT_EQ(date.Year(), 1998);
    EXPECT_EQ(date.Zone(), 120);
    EXPECT_EQ(Text(date.ZoneName()), "EET");
    EXPECT_EQ(Text(h.MessageId().LocalPart()), "1234.5678");
    // The Received field body is a DwStamp whose clauses are read by kind; its date is parsed into
    // a DwDateTime like the Date field.
    DwStamp& received = (DwStamp&)*h.FindField("received")->FieldBody();
    EXPECT_EQ(Text(received.ClauseText(DwStamp::kBy)), "mx.example.test");
    EXPECT_EQ(Text(received.ClauseText(DwStamp::kId)), "42");
    EXPECT_EQ(received.Date().Hour(), 10);
}

// Each field is parsed and rebuilt from its parts. Addresses go one to a line after a comma and
// CRLF, and an entry with no '@' is dropped. Parameter values gain quotes, and a Message-Id loses
// its spaces. A two-digit year and a named zone become 1998 and -0500 with the name in a comment.
// An unparsable date becomes the start of 1970 at +0000, and a Received body comes back unchanged.
TEST(FieldBodies, AssembledForms)
{
    struct Case {
        const char* field;
        const char* text;
        const char* assembled;
    } cases[] = {
        {"To", "Ann Smith <ann@x.test>, bob@x.test", "Ann Smith <ann@x.test>,\r\n <bob@x.test>"},
        {"To", "no-at-sign, bob@x.test", "<bob@x.test>"},
        {"From", "a@x.test,b@x.test", "<a@x.test>,\r\n  <b@x.test>"},
        {"Content-Type", "text/plain; charset=us-ascii",
         "text/plain;\r\n  charset=\"us-ascii\""},
        {"Content-Disposition", "attachment; filename=a.txt",
         "attachment;\r\n  filename=\"a.txt\""},
        {"Message-Id", "< a.b @ host.test >", "<a.b@host.test>"},
        {"Date", "Thu, 5 Feb 98 07:08:09 EST", "Thu, 5 Feb 1998 07:08:09 -0500 (EST)"},
        {"Date", "not a date", "Thu, 1 Jan 1970 00:00:00 +0000"},
        {"Received", "from a.test by b.test; Thu, 5 Feb 1998 07:08:09 +0000",
         "from a.test by b.test; Thu, 5 Feb 1998 07:08:09 +0000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The field is given as a whole header line with its CRLF.
        DwField field(DwString(c.field) + ": " + c.text + "\r\n");
        field.Parse();
        MarkAllModified(field);
        field.Assemble();
        EXPECT_EQ(Text(field.FieldBody()->AsString()), c.assembled);
    }
}

// In a boundary parameter, single quotes around the value are removed, but in any other parameter
// they stay part of the value. A double-quoted value loses its quotes and keeps its backslash
// escape.
TEST(FieldBodies, ParametersEnumerationsAndBoundaries)
{
    struct ParameterCase {
        const char* text;
        const char* value;
    } parameters[] = {
        {"boundary='abc'", "abc"},
        {"name='abc'", "'abc'"},
        {"boundary=\"q\\\"x\"", "q\\\"x"},
    };
    for (const ParameterCase& c : parameters) {
        DwParameter p(c.text);
        p.Parse();
        EXPECT_EQ(Text(p.Value()), c.value) << c.text;
    }
    struct EnumCase {
        const char* text;
        int value;
    } encodings[] = {{"BASE64", DwMime::kCteBase64}, {"7Bit", DwMime::kCte7bit},
                     {"x-uuencode", DwMime::kCteUnknown}, {"", DwMime::kCteNull}};
    // Encoding names match in any letter case; an unknown one gives kCteUnknown and the empty
    // string kCteNull.
    for (const EnumCase& c : encodings)
        EXPECT_EQ(DwMime::CteStrToEnum(c.text), c.value) << c.text;
    EXPECT_EQ(DwMime::SubtypeStrToEnum("OCTET-STREAM"), DwMime::kSubtypeOctetStream);
    EXPECT_EQ(Text(DwMime::TypeEnumToStr(DwMime::kTypeApplication)), "Application");

    struct BoundaryCase {
        unsigned level;
        const char* prefix;
    } boundaries[] = {{0, "Boundary-=_"}, {12, "Boundary-12=_"}};
    // Each boundary is 39 characters: the prefix, with the level between "Boundary-" and "=_"
    // unless it is 0, then letters to the end. That is 28 letters after the 11-character prefix at
    // level 0, and 26 after the 13-character one at level 12.
    for (const BoundaryCase& c : boundaries) {
        DwMediaType first, second;
        first.CreateBoundary(c.level);
        second.CreateBoundary(c.level);
        std::string b = Text(first.Boundary());
        ASSERT_EQ(b.length(), 39u);
        EXPECT_EQ(b.compare(0, strlen(c.prefix), c.prefix), 0) << b;
        for (size_t i = strlen(c.prefix); i < b.length(); ++i)
            EXPECT_TRUE(isalpha((unsigned char)b[i])) << b;
        EXPECT_NE(b, Text(second.Boundary())) << "boundaries made in the same second differ";
    }
}

TEST(FieldBodies, MessageIdsDiffer)
{
    // Two ids made back to back must differ. The whole id stays within 79 characters, and index 9
    // comes right after the '<' at 0 and the eight characters at 1 to 8.
    DwMsgId first, second;
    first.CreateDefault();
    second.CreateDefault();
    first.Assemble();
    second.Assemble();
    std::string id = Text(first.AsString());
    EXPECT_NE(id, Text(second.AsString()));
    ASSERT_GT(id.length(), 20u);
    EXPECT_LE(id.length(), 79u);
    EXPECT_EQ(id[0], '<');
    EXPECT_EQ(id[id.length() - 1], '>');
    EXPECT_EQ(id[9], '.') << "eight hex digits of the time first: " << id;
    EXPECT_FALSE(first.Domain().empty());
}

TEST(FieldBodies, DateInAZoneEastOfUtc)
{
    const time_t kNoonUtc = 946728000;  // 2000-01-01 12:00:00 UTC, a Saturday
    const int kTwoHoursEast = 120;
    // FromTime shifts the moment by the zone, so noon UTC plus 120 minutes prints as 14:00 with
    // +0200 and the name in parentheses. FromCalendarTime takes the same moment as UTC and names
    // the zone UTC.
    DwDateTime date;
    date.FromTime(kNoonUtc, kTwoHoursEast, "EET");
    date.Assemble();
    EXPECT_EQ(Text(date.AsString()), "Sat, 1 Jan 2000 14:00:00 +0200 (EET)");
    date.FromCalendarTime(kNoonUtc);
    date.Assemble();
    EXPECT_EQ(Text(date.AsString()), "Sat, 1 Jan 2000 12:00:00 +0000 (UTC)");
}

// Bad input never crashes or reads out of bounds, and still assembles back.
TEST(BadInput, MutatedCorpusParsesAndAssemblesBack)
{
    // Each mutation makes one to eight edits: truncation at a point, removal of 1 to 16 bytes,
    // insertion of 1 to 3 copies of a byte from kInserts, or a copy of up to 40 bytes of the text
    // itself. The fixed seed makes every run draw the same edits. An unchanged parse must assemble
    // back to the mutated bytes, and the rebuilt text must parse and clone.
    const int kMutationsPerMessage = 300;
    const char kInserts[] = {'\r', '\n', '-', '"', '(', '<', ':', ';', '=', '.', ' ', '\0', '\xff'};
    long seed = 20240601;
    for (const char* name : kCorpus) {
        DwString original = CorpusMessage(name);
        for (int m = 0; m < kMutationsPerMessage; ++m) {
            DwString text(original.data(), original.length());
            int edits = 1 + DwRandomDraw(seed) % 8;
            // The empty check stops the edits once a truncation has emptied the text, because
            // every later edit takes a position modulo its length.
            for (int e = 0; e < edits && !text.empty(); ++e) {
                size_t at = (size_t)DwRandomDraw(seed) % text.length();
                switch (DwRandomDraw(seed) % 4) {
                case 0: text.erase(at); break;  // truncation
                case 1: text.erase(at, 1 + DwRandomDraw(seed) % 16); break;
                case 2: {
                    char c = kInserts[DwRandomDraw(seed) % sizeof kInserts];
                    text.insert(at, DwString(1 + DwRandomDraw(seed) % 3, c));
                    break;
                }
                default: text.insert(at, text.substr(DwRandomDraw(seed) % text.length(), 40));
                }
            }
            DwMessage message(text);
            message.Parse();
            message.Assemble();
            // ASSERT stops at the first mutation that fails, naming the message and the index, so
            // one bad case does not report hundreds.
            ASSERT_EQ(Text(message.AsString()), Text(text)) << name << " mutation " << m;
            MarkAllModified(message);
            message.Assemble();
            DwMessage again(message.AsString());
            again.Parse();
            // Clone copies the whole parsed tree, and deleting the copy at once runs copying and
            // destruction over whatever structure the mutated text produced.
            DwMessage* copy = (DwMessage*)again.Clone();
            delete copy;
        }
    }
}

TEST(BadInput, OverlongLinesAndDeepNesting)
{
    // A 100,000-byte header line and 51 multipart declarations, all with the boundary "b", must
    // still assemble back to the exact input.
    DwString text("Subject: ");
    text.append(100000, 'x');
    text.append("\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n");
    for (int i = 0; i < 50; ++i)
        text.append("--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n");
    DwMessage message(text);
    message.Parse();
    message.Assemble();
    EXPECT_EQ(message.AsString(), text);
}

// A line that starts with "--" and the boundary is a delimiter whatever
// follows it, when it opens a part as when it closes the body.
TEST(BadInput, DelimitersFollowedByText)
{
    // The text holds three parts: "--b trailing text" opens the second, and "--bX" opens the
    // third. The line "--b--closing text" ends the body, leaving "epilogue" after its CRLF.
    DwString text("Content-Type: multipart/mixed; boundary=b\r\n\r\n"
                  "--b\r\n\r\none\r\n"
                  "--b trailing text\r\n\r\ntwo\r\n"
                  "--bX\r\n\r\nthree\r\n"
                  "--b--closing text\r\nepilogue");
    DwMessage message(text);
    message.Parse();
    DwBody& body = message.Body();
    ASSERT_EQ(body.NumBodyParts(), 3);
    EXPECT_EQ(Text(body.BodyPartAt(0).Body().AsString()), "one");
    EXPECT_EQ(Text(body.BodyPartAt(1).Body().AsString()), "two");
    EXPECT_EQ(Text(body.BodyPartAt(2).Body().AsString()), "three");
    EXPECT_EQ(Text(body.Epilogue()), "epilogue");
}

enum Nesting { kMultipart, kRfc822, kAlternating };

// `depth` entities, each holding the next, around a text leaf. Each
// multipart has a boundary of its own that starts no other.
DwString NestedMessage(Nesting kind, int depth)
{
    DwString text;
    std::vector<int> multiparts;
    // Levels that are multipart are recorded so their closing delimiters can follow the leaf. With
    // kAlternating, even levels are multipart and odd ones message/rfc822. Depth 0 gives just the
    // leaf entity.
    for (int level = 0; level < depth; ++level) {
        bool multipart = kind == kMultipart || (kind == kAlternating && level % 2 == 0);
        if (multipart) {
            // The '=' keeps boundaries from starting one another: "b1" would start "b12", but
            // "b1=" does not start "b12=".
            std::string b = "b" + std::to_string(level) + "=";
            text.append(("Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b +
                         "\r\n").c_str());
            multiparts.push_back(level);
        } else {
            text.append("Content-Type: message/rfc822\r\n\r\n");
        }
    }
    text.append("Content-Type: text/plain\r\n\r\nleaf");
    // i-- > 0 runs i from size - 1 down to 0, so the innermost multipart is closed first.
    for (size_t i = multiparts.size(); i-- > 0;)
        text.append(("\r\n--b" + std::to_string(multiparts[i]) + "=--\r\n").c_str());
    return text;
}

// How many entities down the first parts and contained messages reach.
int ParsedDepth(DwEntity& top)
{
    // Each step goes into the first body part if there is one, else into the contained message,
    // and counts one level; the walk ends at the first entity with neither. It loops instead of
    // recursing, so a 20,000-level tree needs no stack here.
    int depth = 0;
    for (DwEntity* e = &top;;) {
        DwBody& body = e->Body();
        if (body.NumBodyParts() > 0)
            e = &body.BodyPartAt(0);
        else if (body.Message())
            e = body.Message();
        else
            return depth;
        ++depth;
    }
}

// Deep nesting is parsed down to the limit; below it the text stays as it
// is, so unchanged and rebuilt messages keep every byte, and destroying the
// tree takes no stack per level.
TEST(BadInput, DeeplyNestedMessages)
{
    // Depths at the limit and one past it test the limit exactly; 20000 levels go far beyond it
    // for each kind of nesting.
    const int kLimit = DwBody::kMaxNesting;
    const int kDeep = 20000;
    struct Case {
        const char* what;
        Nesting kind;
        int depth;
    } cases[] = {
        {"multipart at the limit", kMultipart, kLimit},
        {"multipart past the limit", kMultipart, kLimit + 1},
        {"multipart, deep", kMultipart, kDeep},
        {"rfc822 at the limit", kRfc822, kLimit},
        {"rfc822, deep", kRfc822, kDeep},
        {"alternating, deep", kAlternating, kDeep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DwString text = NestedMessage(c.kind, c.depth);
        DwMessage* message = new DwMessage(text);
        message->Parse();
        EXPECT_EQ(ParsedDepth(*message), std::min(c.depth, kLimit));
        message->Assemble();
        EXPECT_EQ(message->AsString(), text);
        MarkAllModified(*message);
        message->Assemble();
        DwMessage rebuilt(message->AsString());
        rebuilt.Parse();
        EXPECT_EQ(ParsedDepth(rebuilt), std::min(c.depth, kLimit));
        // The innermost leaf, NestedMessage(kind, 0), must still appear in the rebuilt text, even
        // when it lies below the level where parsing stopped.
        EXPECT_NE(Text(message->AsString()).find(Text(NestedMessage(c.kind, 0))),
                  std::string::npos);
        delete message;
    }

    // A tree built by hand has no nesting limit; it too is destroyed level
    // by level.
    const int kBuiltDepth = 200000;
    DwMessage* built = new DwMessage;
    DwEntity* innermost = built;
    // Each new part joins the body of the previous innermost entity, making a chain 200,000 parts
    // deep that the single delete below must tear down.
    for (int level = 0; level < kBuiltDepth; ++level) {
        DwBodyPart* part = new DwBodyPart;
        innermost->Body().AddBodyPart(part);
        innermost = part;
    }
    delete built;
}

}  // namespace
