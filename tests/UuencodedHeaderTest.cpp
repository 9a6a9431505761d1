// The rewrite of a server's uuencoded file before the decoder reads it: the name and mode
// of each header line, the forms refused, and a stream of any length passing through.

#include "jobs/UuencodedHeader.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstring>
#include <string>

namespace {

std::string encoded(const std::string &name) {
    return EncodeBase64(name);
}

TEST(UuencodedHeaderTest, ANameIsReducedToAPlainBaseName) {
    struct Case {
        const char *name;
        const char *base;
    };
    const Case cases[] = {
        {"picture.gif", "picture.gif"},
        {"/etc/passwd", "passwd"},
        {"../../evil", "evil"},
        {"a/b/", "b"},
        {"..", "uudecoded"},
        {"", "uudecoded"},
        {"name.bin\r", "name.bin"},
        {"x\x1b[2Jy", "x[2Jy"},
        {"/", "uudecoded"},
        {"with blank.txt", "with blank.txt"},
        {"  lead", "lead"},
        // No hidden files either: the directory may be the user's home.
        {".bashrc", "_bashrc"},
        {"../.ssh/authorized_keys", "authorized_keys"},
        {"...x", "___x"},
        {"a.b.c", "a.b.c"},
        // The decoder would write "~user" as that user's home directory.
        {"~root", "_root"},
        {"~", "_"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PlainBaseName(c.name), c.base) << c.name;
    EXPECT_EQ(PlainBaseName(std::string_view("x\0y", 3)), "xy");
}

TEST(UuencodedHeaderTest, EveryKnownFormIsConfinedAndEveryOtherBeginLineRefused) {
    struct Case {
        std::string line;
        HeaderLine kind;
        std::string confined;
    };
    const Case cases[] = {
        {"begin 644 fine.txt", HeaderLine::Confined, "begin 644 fine.txt"},
        {"begin 4755 ../../evil", HeaderLine::Confined, "begin 644 evil"},
        {"begin-base64 777 /etc/cron.d/job", HeaderLine::Confined, "begin-base64 666 job"},
        {"begin-encoded 755 " + encoded("../../x"), HeaderLine::Confined,
         "begin-encoded 644 " + encoded("x")},
        {"begin-base64-encoded 755 " + encoded("../../x"), HeaderLine::Confined,
         "begin-base64-encoded 644 " + encoded("x")},
        {"begin-base64-encoded 600 " + encoded(".profile"), HeaderLine::Confined,
         "begin-base64-encoded 600 " + encoded("_profile")},
        // A name that is no base64 becomes the fallback, still encoded.
        {"begin-encoded 644 Y!!I", HeaderLine::Confined,
         "begin-encoded 644 " + encoded("uudecoded")},
        // A mode of 22 octal digits is more than any number holds: no exception, the default.
        {"begin 7777777777777777777777 big.bin", HeaderLine::Confined, "begin 644 big.bin"},
        {"begin 0000000000000000000000644 zeros", HeaderLine::Confined, "begin 644 zeros"},
        {"begin 64a4 mm", HeaderLine::Confined, "begin 644 mm"},
        {"begin -1 neg", HeaderLine::Confined, "begin 644 neg"},
        {"begin  0400   spaced", HeaderLine::Confined, "begin 400 spaced"},
        {"begin 644", HeaderLine::Confined, "begin 644 uudecoded"},
        {"begin-foo 644 x", HeaderLine::Refused, ""},
        {"begin\t644 x", HeaderLine::Refused, ""},
        {"beginner 644 x", HeaderLine::Refused, ""},
        {"begin", HeaderLine::Refused, ""},
        {"begin-base64-encoded-more 644 eA==", HeaderLine::Refused, ""},
        {" begin 644 x", HeaderLine::Other, ""},
        {"M86)C", HeaderLine::Other, ""},
        {"", HeaderLine::Other, ""},
    };
    for (const Case &c : cases) {
        std::string confined;
        EXPECT_EQ(ConfineHeaderLine(c.line, confined), c.kind) << c.line;
        EXPECT_EQ(confined, c.confined) << c.line;
    }
}

TEST(UuencodedHeaderTest, NamesInBase64AreDecodedOnlyInTheirStrictForm) {
    std::string bytes;
    EXPECT_TRUE(DecodeBase64("YWI=", bytes));
    EXPECT_EQ(bytes, "ab");
    EXPECT_TRUE(DecodeBase64("Li4vLi4veA==", bytes));
    EXPECT_EQ(bytes, "../../x");
    for (const char *bad : {"YWI", "Y!!I", "YW=I", "=AAA", "YQ==YQ=="})
        EXPECT_FALSE(DecodeBase64(bad, bytes)) << bad;
    const std::string all = [] {
        std::string s;
        for (int c = 0; c < 256; ++c)
            s += static_cast<char>(c);
        return s;
    }();
    for (std::size_t n = 0; n < 6; ++n) {
        ASSERT_TRUE(DecodeBase64(EncodeBase64(all.substr(250 - n)), bytes));
        EXPECT_EQ(bytes, all.substr(250 - n));
    }
}

TEST(UuencodedHeaderTest, HeaderLinesAreRewrittenInTheFileAndTheRestIsLeftAlone) {
    TempDir dir;
    const std::string body = "M86)C9&5F9VAI:FML;6YO<'%R<W1U=G=X>7I!0D-$149'2$E*2TQ-3D]045)3\r\n"
                             "`\r\nend\r\nno line end";
    WriteFile("x.uue", "Here it comes\r\n"
                       "begin 4755 ../../evil\r\n" +
                           body);
    ASSERT_EQ(ConfineUuencodedFile("x.uue"), ConfineResult::Done);
    EXPECT_EQ(ReadFile("x.uue"), "Here it comes\r\nbegin 644 evil\n" + body);
    EXPECT_EQ(ConfineUuencodedFile("missing.uue"), ConfineResult::ReadFailed);

    // A refused form leaves the file as it came, and nothing beside it.
    const std::string refused = "begin 644 a\nbody\nbegin-x 644 b\n";
    WriteFile("y.uue", refused);
    EXPECT_EQ(ConfineUuencodedFile("y.uue"), ConfineResult::Refused);
    EXPECT_EQ(ReadFile("y.uue"), refused);
    EXPECT_FALSE(std::filesystem::exists("y.uue.part"));
}

// The rewrite reads and writes piece by piece: lines far longer than its buffer pass whole,
// a header line is found right after one, and one longer than a header may be is refused.
TEST(UuencodedHeaderTest, LinesOfAnyLengthPassAndOverlongHeadersAreRefused) {
    TempDir dir;
    const std::string longLine(300 * 1024, 'x');
    const std::string text = longLine + "\n" + "begin 755 /a\n" + longLine + "begin 755 /b\n";
    WriteFile("x.uue", text);
    ASSERT_EQ(ConfineUuencodedFile("x.uue"), ConfineResult::Done);
    EXPECT_EQ(ReadFile("x.uue"), longLine + "\nbegin 644 a\n" + longLine + "begin 755 /b\n");

    WriteFile("y.uue", "begin 644 " + std::string(kMaxHeaderLine, 'n') + "\n");
    EXPECT_EQ(ConfineUuencodedFile("y.uue"), ConfineResult::Refused);
    WriteFile("z.uue", "begin 644 " + std::string(kMaxHeaderLine - 11, 'n') + "\r\n");
    EXPECT_EQ(ConfineUuencodedFile("z.uue"), ConfineResult::Done);
}

// A reply of hundreds of megabytes is not held in memory, once or twice: the bytes stream through.
TEST(UuencodedHeaderTest, AHugeReplyStreamsThroughInBoundedMemory) {
    constexpr std::size_t kSize = std::size_t(256) << 20;
    struct Source {
        std::size_t left = kSize;
    } source;
    cookie_io_functions_t reading{};
    reading.read = [](void *cookie, char *buffer, std::size_t size) -> ssize_t {
        auto *s = static_cast<Source *>(cookie);
        const std::size_t n = std::min(size, s->left);
        std::memset(buffer, 'M', n);
        if (n > 0 && s->left % 61 == 0)
            buffer[0] = '\n';
        s->left -= n;
        return static_cast<ssize_t>(n);
    };
    std::size_t written = 0;
    cookie_io_functions_t writing{};
    writing.write = [](void *cookie, const char *, std::size_t size) -> ssize_t {
        *static_cast<std::size_t *>(cookie) += size;
        return static_cast<ssize_t>(size);
    };
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    FILE *in = fopencookie(&source, "r", reading);
    FILE *out = fopencookie(&written, "w", writing);
    EXPECT_EQ(ConfineUuencodedStream(in, out), ConfineResult::Done);
    std::fclose(in);
    std::fclose(out);
    EXPECT_EQ(written, kSize);
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}

} // namespace
