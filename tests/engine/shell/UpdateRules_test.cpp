#include "engine/shell/UpdateRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace glyphon {
namespace {

TEST(UpdateRulesTest, VersionsCompareAsText) {
  struct Case {
    std::string_view version;
    bool newer;
  };
  const Case cases[] = {
      {"1.3", true},       // '3' beats '2' at the third character
      {"1.100", false},    // '1' loses to '2' there
      {"1.23", false},     // the same version
      {"1.23a", true},     // longer with the same beginning
      {"1.23.1", true},    //
      {"2", true},         //
      {"1.2", false},      // shorter with the same beginning
      {"", false},         // no version in the answer
      {" 1.3", false},     // a blank is smaller than any digit
      {"1.24", true},      //
      {"10", true},        // "10" > "1.23" because '0' > '.'
      {"\xC3\xA9", true},  // bytes above 127 count as large, not negative
  };
  for (const Case& c : cases)
    EXPECT_EQ(isNewerVersion(c.version), c.newer) << '"' << c.version << '"';
  EXPECT_FALSE(isNewerVersion("1.0", "1.0"));
  EXPECT_TRUE(isNewerVersion("b", "a"));
}

TEST(UpdateRulesTest, ProxyListGivesTheHttpEntry) {
  struct Case {
    std::string_view list;
    std::optional<ProxyAddress> proxy;
  };
  const Case cases[] = {
      {"http=A:80;https=B:443", ProxyAddress{"A", 80}},
      {"https=B:443;http=A:80", ProxyAddress{"A", 80}},
      {"http=A:80", ProxyAddress{"A", 80}},
      {"A:81", ProxyAddress{"A", 81}},
      {"proxy.example.net:3128", ProxyAddress{"proxy.example.net", 3128}},
      {"A", std::nullopt},                   // a bare host: connect directly
      {"http=A;https=B:443", std::nullopt},  // the http entry has no port
      {"A:port", std::nullopt},              // not a number reads as 0
      {"A:0", std::nullopt},                 //
      {"A:", std::nullopt},                  //
      {"A:-80", std::nullopt},               //
      {"A:65536", std::nullopt},             // past the last port
      {"A:65535", ProxyAddress{"A", 65535}},
      {":80", std::nullopt},  // no host
      {"", std::nullopt},     //
      // Without an http entry the whole list is split at its first ":".
      {"ftp=C:21;https=B:443", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(proxyFromList(c.list), c.proxy) << c.list;
}

TEST(UpdateRulesTest, ProxyUrlFormOfTheEnvironment) {
  struct Case {
    std::string_view value;
    std::optional<ProxyAddress> proxy;
  };
  const Case cases[] = {
      {"http://proxy.lan:3128/", ProxyAddress{"proxy.lan", 3128}},
      {"http://proxy.lan:3128", ProxyAddress{"proxy.lan", 3128}},
      {"HTTP://10.0.0.1:8080/path?x=1", ProxyAddress{"10.0.0.1", 8080}},
      {"http://user:secret@proxy.lan:3128/", ProxyAddress{"proxy.lan", 3128}},
      {"http://[::1]:3128/", ProxyAddress{"::1", 3128}},
      {"  http://proxy.lan:8000/\n", ProxyAddress{"proxy.lan", 8000}},
      {"proxy.lan:3128", ProxyAddress{"proxy.lan", 3128}},  // no scheme: a list
      {"http://proxy.lan/", std::nullopt},                  // no port
      {"http://proxy.lan:http/", std::nullopt},
      {"http://[::1]/", std::nullopt},
      {"http://[::1", std::nullopt},
      {"http://", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(proxyFromEnvironment(c.value), c.proxy) << c.value;
}

TEST(UpdateRulesTest, AnswerReadsVersionAndUrlOfSectionUpdate) {
  const std::optional<UpdateAnswer> answer = parseUpdateAnswer(
      "; newest release\r\n[Other]\r\nversion=9\r\n[UPDATE]\r\nVersion=1.24\r\n"
      "url= https://glyphon.example/get \r\n");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->version, "1.24");
  EXPECT_EQ(answer->url, "https://glyphon.example/get");

  const std::optional<UpdateAnswer> html =
      parseUpdateAnswer("<!DOCTYPE html>\n<html><body>version=2</body></html>\n");
  ASSERT_TRUE(html);
  EXPECT_EQ(html->version, "");
  EXPECT_EQ(html->url, "");

  // A quoted value keeps its blank, and so compares as older.
  const std::optional<UpdateAnswer> quoted = parseUpdateAnswer("[Update]\nversion=\" 1.3\"\n");
  ASSERT_TRUE(quoted);
  EXPECT_EQ(quoted->version, " 1.3");

  const std::optional<UpdateAnswer> empty = parseUpdateAnswer("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->version, "");
}

TEST(UpdateRulesTest, AnswerThatIsNoTextIsRefused) {
  using namespace std::string_view_literals;
  EXPECT_FALSE(parseUpdateAnswer("[Update]\nversion=1.3\0\n"sv));    // a NUL byte
  EXPECT_FALSE(parseUpdateAnswer("\x89PNG\r\n\x1A\n"sv));            // a picture
  EXPECT_FALSE(parseUpdateAnswer("[Update]\nversion=1.3\xE9\n"sv));  // Latin-1, not UTF-8
  EXPECT_FALSE(parseUpdateAnswer("\xC0\xAF"sv));                     // overlong "/"
  EXPECT_FALSE(parseUpdateAnswer("\xED\xA0\x80"sv));                 // a surrogate
  EXPECT_FALSE(parseUpdateAnswer("\xE2\x82"sv));                     // cut short
  EXPECT_TRUE(parseUpdateAnswer("[Update]\nversion=1.3 \xE2\x9C\x93\n"sv));

  std::string longest = "[Update]\nversion=1.3\n";
  longest.resize(kMaxUpdateAnswerBytes, ' ');
  EXPECT_TRUE(parseUpdateAnswer(longest));
  longest += ' ';
  EXPECT_FALSE(parseUpdateAnswer(longest));
}

TEST(UpdateRulesTest, OnlyWebAddressesAreOpened) {
  struct Case {
    std::string_view url;
    std::string_view opened;
  };
  const Case cases[] = {
      {"https://glyphon.example/download", "https://glyphon.example/download"},
      {"  http://glyphon.example/get?v=1.24\t", "http://glyphon.example/get?v=1.24"},
      {"HTTPS://Glyphon.Example", "HTTPS://Glyphon.Example"},
      {"http://user@host:8080/x", "http://user@host:8080/x"},
      {"", ""},
      {"   ", ""},
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"ftp://glyphon.example/file", ""},
      {"/usr/bin/xterm", ""},
      {"glyphon.example/download", ""},          // no scheme
      {"http://", ""},                           // no host
      {"http:///path", ""},                      //
      {"http://:80/x", ""},                      //
      {"https://glyphon.example/a b", ""},       // a blank inside
      {"https://glyphon.example/\nfile:/", ""},  // a line break inside
      {"httpx://glyphon.example/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(downloadAddress(c.url), c.opened) << c.url;
}

TEST(UpdateRulesTest, ProgressTextCyclesThroughSixDots) {
  int dots = 0;
  std::string seen;
  for (int step = 0; step < 9; ++step) {
    seen += progressText("Wait", dots) + "|";
    dots = nextProgressDots(dots);
  }
  EXPECT_EQ(seen, "Wait|Wait.|Wait..|Wait...|Wait....|Wait.....|Wait......|Wait|Wait.|");
  EXPECT_EQ(progressText("Wait", -3), "Wait");
  EXPECT_EQ(progressText("Wait", 40), "Wait......");
  EXPECT_EQ(nextProgressDots(-5), 0);
  EXPECT_EQ(nextProgressDots(99), 0);
}

}  // namespace
}  // namespace glyphon
