// A ~28 MB multipart message (text part, base64 attachments) written by
// mail_anchor.py: parse, decode every attachment, and assemble with every
// component marked modified, beside Python's email package on the same file.
// The mail headers first: they bring the socket headers before windows.h.
#include "mark_modified.h"

#include <mail/builders.h>

#include "bench_anchor.h"
#include "bench_clock.h"

#include <stdio.h>

namespace {

const char kMessageFile[] = "mail-bench.eml";
const int kRounds = 3;

size_t DecodeAll(DwEntity& entity)
{
    size_t decoded = 0;
    DwBody& body = entity.Body();
    for (int i = 0; i < body.NumBodyParts(); ++i)
        decoded += DecodeAll(body.BodyPartAt(i));
    DwHeaders& headers = entity.Headers();
    if (body.NumBodyParts() == 0 && headers.HasField("Content-Transfer-Encoding") &&
        headers.ContentTransferEncoding().AsEnum() == DwMime::kCteBase64)
        decoded += DwDecodeBase64(body.AsString()).length();
    return decoded;
}

}  // namespace

int main()
{
    DwString text;
    if (ReadFileBytes(kMessageFile, text) != 0 || text.empty()) {
        printf("%s is missing: mail_anchor.py writes it\n", kMessageFile);
        return 1;
    }
    double best = 1e9, first = 0;
    size_t decoded = 0, assembled = 0;
    for (int round = 0; round < kRounds; ++round) {
        double start = Now();
        DwMessage message(text);
        message.Parse();
        decoded = DecodeAll(message);
        MarkAllModified(message);
        message.Assemble();
        assembled = message.AsString().length();
        double elapsed = Now() - start;
        if (round == 0)
            first = elapsed;
        if (elapsed < best)
            best = elapsed;
    }
    double firstMbps = text.length() / first / 1e6, bestMbps = text.length() / best / 1e6;
    printf("message %.1f MB, %.1f MB of attachments decoded, %.1f MB assembled\n",
           text.length() / 1e6, decoded / 1e6, assembled / 1e6);
    // The first round is what a program that reads one message pays: its
    // memory is mapped afresh. Later rounds reuse it.
    printf("parse + decode + assemble, first round: %.1f MB/s\n", firstMbps);
    double firstAnchor = AnchorValue("PYTHON_MAIL_FIRST_MBPS");
    if (firstAnchor > 0)
        printf("Python email, first round: %.1f MB/s; ratio %.2fx\n", firstAnchor,
               firstMbps / firstAnchor);
    printf("best of %d rounds: %.1f MB/s\n", kRounds, bestMbps);
    double anchor = AnchorValue("PYTHON_MAIL_MBPS");
    if (anchor > 0)
        printf("Python email, best of %d: %.1f MB/s; ratio %.2fx\n", kRounds, anchor,
               bestMbps / anchor);
    return 0;
}
