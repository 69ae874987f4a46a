// The small rules on their own: what a log may show of a database address,
// configuration files, names, link codes, client addresses, rate buckets.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <utility>

#include "api.h"
#include "config.h"
#include "http_server.h"
#include "platform/help_formatter.h"
#include "postgres_db.h"
#include "rate_limiter.h"
#include "secrets.h"

namespace wz::server {
namespace {

TEST(ServerUnitsTest, DatabaseAddressesLoseTheirPasswordInTheLog) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"postgresql://wobble:s3cret@db.example:5432/wobble", "postgresql://wobble:***@db.example:5432/wobble"},
      {"postgresql://wobble@db.example/wobble", "postgresql://wobble@db.example/wobble"},
      {"postgres://db.example/wobble?user=w&password=s3cret&sslmode=require",
       "postgres://db.example/wobble?user=w&password=***&sslmode=require"},
      {"host=/tmp user=w password = 's3 cret' dbname=x", "host=/tmp user=w password = *** dbname=x"},
      {"host=/tmp password=s3cret", "host=/tmp password=***"},
      {"sqlite:/var/lib/wobble-server/wobble-server.db", "sqlite:/var/lib/wobble-server/wobble-server.db"},
  };
  for (const Case& c : cases) EXPECT_EQ(sql::RedactPassword(c.in), c.out) << c.in;
}

// The program's own output for `args` and its exit status.
std::pair<std::string, int> RunServer(const std::string& args) {
  std::string out;
  FILE* p = popen((std::string(WOBBLE_SERVER_BINARY) + " " + args + " 2>&1").c_str(), "r");
  char buf[512];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  int status = pclose(p);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ServerUnitsTest, TheHelpReadsAsThePlayersHelpDoesAndTheVersionIsNamed) {
  auto [help, status] = RunServer("--help");
  EXPECT_EQ(status, 0) << help;
  // The parser's notation for value types, defaults and its own help line.
  for (const char* artefact : {"TEXT", "Print this help message", "-h,--help", "REQUIRED"})
    EXPECT_EQ(help.find(artefact), std::string::npos) << "'" << artefact << "' in\n" << help;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), wz::HelpFormatter::kWidth) << line;
  for (const char* label : {"-h, --help", "--version", "--config FILE", "--db ADDRESS", "--listen ADDR:PORT",
                            "--data-dir DIR", "--migrate-only"})
    EXPECT_NE(help.find(std::string("\n  ") + label + " "), std::string::npos) << label << "\n" << help;
  EXPECT_EQ(RunServer("--version"), std::make_pair(std::string("wobble-server ") + WOBBLE_VERSION + "\n", 0));
}

TEST(ServerUnitsTest, ConfigurationFilesAreCheckedKeyByKey) {
  Config c = DefaultConfig();
  EXPECT_EQ(c.leaderboards.size(), 1u);
  EXPECT_EQ(c.achievements.size(), 16u);
  EXPECT_EQ(c.listenAddress, "127.0.0.1");
  ApplyConfigText(c, R"({"listen": "[::1]:9000", "maxScore": 5000, "rateLimits": {"perAccount": {"perSecond": 2, "burst": 3}},
    "remoteSettings": {"show_ads_helloween": false, "time_ad_helloween": 160}})");
  EXPECT_EQ(c.listenAddress, "::1");
  EXPECT_EQ(c.listenPort, 9000);
  EXPECT_EQ(c.maxScore, 5000);
  EXPECT_DOUBLE_EQ(c.perAccount.burst, 3);
  EXPECT_EQ(c.remoteSettings.dump(), R"({"show_ads_helloween":false,"time_ad_helloween":160})");
  for (const char* bad : {R"({"listen": "nowhere"})", R"({"threads": 0})", R"({"threads": 2.5})",
                          R"({"remoteSettings": {"show_ads_helloween": "yes"}})",
                          R"({"remoteSettings": {"other": 1}})", R"({"rateLimits": {"perAccount": 5}})", "[]", "{",
                          R"({"readWorkerz": 4})", R"({"rateLimits": {"perAcount": {"perSecond": 1, "burst": 1}}})",
                          R"({"rateLimits": {"perAccount": {"perSecond": 1, "brust": 1}}})"}) {
    Config d = DefaultConfig();
    EXPECT_THROW(ApplyConfigText(d, bad), std::runtime_error) << bad;
  }
}

TEST(ServerUnitsTest, DisplayNamesAreCleanedOrRefused) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"Zoe", "Zoe"},
      {"  Ayşe   Ödül  ", "Ayşe Ödül"},
      {"Иван Петров", "Иван Петров"},
      {"O'Brien & Co", "O'Brien & Co"},
      {std::string(24, 'x'), std::string(24, 'x')},
      {std::string(25, 'x'), ""},
      {std::string(24, 'x') + " ", std::string(24, 'x')},
      {"<script>", ""},
      {"a>b", ""},
      {"tab\there", ""},
      {"zero\u200Bwidth", ""},
      {"\u202Eevil", ""},
      {"\xC0\xAF", ""},        // an overlong "/"
      {"\xED\xA0\x80", ""},    // a surrogate
      {"   ", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanDisplayName(c.in), c.out) << c.in;
}

TEST(ServerUnitsTest, LinkCodesAreEightUnambiguousCharacters) {
  for (int i = 0; i < 200; ++i) {
    std::string code = secrets::NewLinkCode();
    ASSERT_EQ(code.size(), 9u);
    EXPECT_EQ(code[4], '-');
    EXPECT_EQ(code.find_first_of("01OIL"), std::string::npos) << code;
    EXPECT_EQ(secrets::NormaliseLinkCode(code), code.substr(0, 4) + code.substr(5));
  }
  EXPECT_EQ(secrets::NormaliseLinkCode("abcd efgh"), "ABCDEFGH");
  EXPECT_EQ(secrets::NormaliseLinkCode("ABCD-EFG"), "");
  EXPECT_EQ(secrets::NormaliseLinkCode("ABCD-EFGHJ"), "");
  EXPECT_EQ(secrets::NormaliseLinkCode("ABCD-EFG0"), "");
  EXPECT_NE(secrets::NewToken(), secrets::NewToken());
  EXPECT_EQ(secrets::NewToken().size(), 43u);
  std::string out;
  EXPECT_TRUE(secrets::Base64Decode("aGVsbG8=", out));
  EXPECT_EQ(out, "hello");
  for (const char* bad : {"aGVsbG8", "aGV=bG8=", "aGVsbG8==", "a$==", "===="}) EXPECT_FALSE(secrets::Base64Decode(bad, out)) << bad;
}

TEST(ServerUnitsTest, OnlyATrustedProxyNamesTheClient) {
  Config c = DefaultConfig();
  EXPECT_EQ(ClientAddress("203.0.113.9", "198.51.100.1", c), "203.0.113.9");
  c.trustedProxies = {"127.0.0.1"};
  EXPECT_EQ(ClientAddress("127.0.0.1", "10.1.1.1, 198.51.100.1", c), "198.51.100.1");
  EXPECT_EQ(ClientAddress("127.0.0.1", "2001:db8::1", c), "2001:db8::1");
  EXPECT_EQ(ClientAddress("127.0.0.1", "not an address", c), "127.0.0.1");
  EXPECT_EQ(ClientAddress("203.0.113.9", "198.51.100.1", c), "203.0.113.9");
}

TEST(ServerUnitsTest, RateBucketsRefillAtTheirRate) {
  RateLimiter limiter({2, 3});
  int64_t retry = 0;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", 1000));
  EXPECT_FALSE(limiter.Take("a", 1000, &retry));
  EXPECT_EQ(retry, 500);
  EXPECT_TRUE(limiter.Take("b", 1000));
  EXPECT_FALSE(limiter.Take("a", 1499));
  EXPECT_TRUE(limiter.Take("a", 1500));
  // Never more than the burst, however long the wait.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Take("a", 100000));
  EXPECT_FALSE(limiter.Take("a", 100000));
}

}  // namespace
}  // namespace wz::server
