#include "gopher/TrustStore.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

const std::string A = "AB:CD:EF:01";
const std::string B = "12:34:56:78";

TEST(TrustStoreTest, KeysNameHostAndPortAlways) {
    EXPECT_EQ(TrustKey("gopher.example", "70"), "gopher.example:70");
    EXPECT_EQ(TrustKey("gopher.example", ""), "gopher.example:70");
    EXPECT_EQ(TrustKey("::1", "7070"), "[::1]:7070");
}

// One line per server: trusting again replaces it, forgetting removes it, the rest stays in
// order; lines that are not "server fingerprint" are passed over.
TEST(TrustStoreTest, OneLinePerServerKeptWholeThroughEveryChange) {
    TempDir dir;
    EXPECT_EQ(TrustedFingerprint("h:70"), "");
    ASSERT_TRUE(TrustAlways("h:70", A));
    ASSERT_TRUE(TrustAlways("[::1]:7070", B));
    ASSERT_TRUE(TrustAlways("h:70", B));
    EXPECT_EQ(ReadFile(kTrustFileName), "[::1]:7070 " + B + "\nh:70 " + B + "\n");
    EXPECT_EQ(TrustedFingerprint("h:70"), B);
    EXPECT_EQ(TrustedFingerprint("h:71"), "");
    ASSERT_TRUE(ForgetTrust("[::1]:7070"));
    ASSERT_TRUE(ForgetTrust("not.kept:70"));
    EXPECT_EQ(ReadFile(kTrustFileName), "h:70 " + B + "\n");

    WriteFile(kTrustFileName, "junk\r\n other:70 " + A + "\nh:70 not-hex\nh:70 " + A + "\r\n");
    EXPECT_EQ(TrustedFingerprint("h:70"), A);
    EXPECT_EQ(ReadTrustFile().size(), 1u);
    // A key or fingerprint that could forge a line is not written.
    EXPECT_FALSE(TrustAlways("evil:70 " + A + "\nh:70", A));
    EXPECT_FALSE(TrustAlways("h:70", A + "\nx:70 " + A));
    EXPECT_EQ(TrustedFingerprint("h:70"), A);
}

TEST(TrustStoreTest, AFileThatCannotBeReplacedStaysAsItWas) {
    TempDir dir;
    std::filesystem::create_directory(kTrustFileName); // a rename over it fails
    EXPECT_FALSE(TrustAlways("h:70", A));
    EXPECT_TRUE(std::filesystem::is_directory(kTrustFileName));
    for (const auto &entry : std::filesystem::directory_iterator("."))
        EXPECT_FALSE(entry.path().filename().string().starts_with("tarvel.tls.")) << entry.path();
}

} // namespace
