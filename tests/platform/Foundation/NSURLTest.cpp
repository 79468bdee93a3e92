/*
 * Pins down how URL text is parsed, split, edited and compared. URLWithString either refuses the
 * text or yields a URL that keeps it unchanged in absoluteString, while the accessors return
 * decoded parts of it. The editing methods and fileURLWithPath go the other way, encoding plain
 * text into a URL, so several tests parse the result again to show that both directions agree.
 * Most tests are tables with one row per rule, and a trace names the row that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Foundation/NSURL.h"

namespace {

TEST(NSURLTest, RejectsTextThatIsNotAURIReference) {
  const char* const invalid[] = {
      "",
      " ",
      "http://host/a b.mp4",
      "http://host/clip.mp4 ",
      "http://host/%zz",
      "http://host/%4",
      "http://host/100%",
      "http://host/caf\xC3\xA9.mp4",
      "http://host/a\\b",
      "http://host/a|b",
      "http://host/{id}",
      "http://host/\"x\"",
      "http://host/a#b#c",
      "http://host/?q=<x>",
      "http://ho st/",
      "http://us@er@host/",
      "http://host:8a/",
      "http://host:80:90/",
      "http://[::1/",
      "http://[::1]x/",
      "http://[1:2:3]/",
      "http://[::1::2]/",
      "http://[1:2:3:4:5:6:7:8:9]/",
      "http://[1:2:3:4:5:6:7::8]/",
      "http://[12345::]/",
      "http://[::ffff:1.2.3.256]/",
      "http://[::ffff:1.2.03.4]/",
      "http://[fe80::1%25eth0]/",
      "http://[v.x]/",
      "1http://host/",
      ":relative",
      "a:b:c/d e",
      "clip:name with space",
      "with/colon:in-second-segment is ok but space is not",
  };
  for (const char* text : invalid) {
    // The text is quoted in the message so that the empty row and the rows with outer spaces can
    // be recognized.
    EXPECT_FALSE(NSURL::URLWithString(text).has_value()) << '"' << text << '"';
  }
}

struct Components {
  const char* text;
  // Empty when the text has no scheme. A colon counts as the end of a scheme only before the first
  // slash, so "a/b:c" is all path.
  const char* scheme;
  // Without brackets, user info or port, and with percent escapes decoded: my%20host reads as "my
  // host". Letter case is kept, and a missing host reads as empty.
  const char* host;
  // Absent for "host:" and also for 70000, which is above the largest port 65535; both texts still
  // parse. Letters in the port, as in 8a, make the whole text invalid instead.
  std::optional<int> port;
  // Decoded, and without a final slash unless the path is just "/": /dir/ reads as /dir.
  const char* path;
  // Absent and empty differ: "x?#" has an empty query and an empty fragment, "x" has neither. The
  // query starts at the first ? and ends at the first #, so later question marks belong to the
  // part they stand in.
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  // Split off before decoding, so a%2Fb is one component that reads as "a/b", not two.
  const char* lastPathComponent;
  // The text after the last dot, gz for archive.tar.gz. A name whose only dot comes first, like
  // .hidden, has none.
  const char* pathExtension;
};

TEST(NSURLTest, SplitsValidReferencesIntoTheirComponents) {
  const Components cases[] = {
      {"https://cdn.example.com/live/master.m3u8?token=x", "https", "cdn.example.com", std::nullopt,
       "/live/master.m3u8", "token=x", std::nullopt, "master.m3u8", "m3u8"},
      {"HTTP://Example.COM:8080/a/b.mp4#t=10", "http", "Example.COM", 8080, "/a/b.mp4",
       std::nullopt, "t=10", "b.mp4", "mp4"},
      {"http://[2001:db8::7]:443/v.mp4", "http", "2001:db8::7", 443, "/v.mp4", std::nullopt,
       std::nullopt, "v.mp4", "mp4"},
      {"http://[::ffff:192.0.2.1]/", "http", "::ffff:192.0.2.1", std::nullopt, "/", std::nullopt,
       std::nullopt, "/", ""},
      {"http://[1:2:3:4:5:6:7:8]/", "http", "1:2:3:4:5:6:7:8", std::nullopt, "/", std::nullopt,
       std::nullopt, "/", ""},
      {"http://[::]/", "http", "::", std::nullopt, "/", std::nullopt, std::nullopt, "/", ""},
      {"http://[v1.fe:80]/", "http", "v1.fe:80", std::nullopt, "/", std::nullopt, std::nullopt, "/",
       ""},
      {"rtsp://10.0.0.1:554/s", "rtsp", "10.0.0.1", 554, "/s", std::nullopt, std::nullopt, "s", ""},
      {"http://user:pw@host/x", "http", "host", std::nullopt, "/x", std::nullopt, std::nullopt, "x",
       ""},
      {"http://my%20host/", "http", "my host", std::nullopt, "/", std::nullopt, std::nullopt, "/",
       ""},
      {"http://host:/x", "http", "host", std::nullopt, "/x", std::nullopt, std::nullopt, "x", ""},
      {"http://host:70000/x", "http", "host", std::nullopt, "/x", std::nullopt, std::nullopt, "x",
       ""},
      {"http://host", "http", "host", std::nullopt, "", std::nullopt, std::nullopt, "", ""},
      {"http://host?x", "http", "host", std::nullopt, "", "x", std::nullopt, "", ""},
      {"http://host/dir/", "http", "host", std::nullopt, "/dir", std::nullopt, std::nullopt, "dir",
       ""},
      {"http://host/x?a=1?b=/c#f?g/h", "http", "host", std::nullopt, "/x", "a=1?b=/c", "f?g/h", "x",
       ""},
      {"http://host/x?#", "http", "host", std::nullopt, "/x", "", "", "x", ""},
      {"http://host/a%2Fb", "http", "host", std::nullopt, "/a/b", std::nullopt, std::nullopt, "a/b",
       ""},
      {"http://host/%7e%41", "http", "host", std::nullopt, "/~A", std::nullopt, std::nullopt, "~A",
       ""},
      {"http://host/.hidden", "http", "host", std::nullopt, "/.hidden", std::nullopt, std::nullopt,
       ".hidden", ""},
      {"http://host/archive.tar.gz", "http", "host", std::nullopt, "/archive.tar.gz", std::nullopt,
       std::nullopt, "archive.tar.gz", "gz"},
      {"file:///tmp/My%20Movie.mov", "file", "", std::nullopt, "/tmp/My Movie.mov", std::nullopt,
       std::nullopt, "My Movie.mov", "mov"},
      {"clip.mp4", "", "", std::nullopt, "clip.mp4", std::nullopt, std::nullopt, "clip.mp4", "mp4"},
      {"../subs/en.vtt", "", "", std::nullopt, "../subs/en.vtt", std::nullopt, std::nullopt,
       "en.vtt", "vtt"},
      {"/abs/seg.ts?n=1", "", "", std::nullopt, "/abs/seg.ts", "n=1", std::nullopt, "seg.ts", "ts"},
      {"//host/x", "", "host", std::nullopt, "/x", std::nullopt, std::nullopt, "x", ""},
      {"a/b:c", "", "", std::nullopt, "a/b:c", std::nullopt, std::nullopt, "b:c", ""},
      {"?only", "", "", std::nullopt, "", "only", std::nullopt, "", ""},
      {"#t=5", "", "", std::nullopt, "", std::nullopt, "t=5", "", ""},
      {"data:text/plain,hi", "data", "", std::nullopt, "text/plain,hi", std::nullopt, std::nullopt,
       "plain,hi", ""},
      {"urn:isbn:0451450523", "urn", "", std::nullopt, "isbn:0451450523", std::nullopt,
       std::nullopt, "isbn:0451450523", ""},
      {"ph-asset+x.1:ABC/L0/001", "ph-asset+x.1", "", std::nullopt, "ABC/L0/001", std::nullopt,
       std::nullopt, "001", ""},
  };
  for (const Components& c : cases) {
    SCOPED_TRACE(c.text);
    const auto url = NSURL::URLWithString(c.text);
    // Stops the test here, since the checks below dereference the optional.
    ASSERT_TRUE(url.has_value());
    // The original spelling survives, including escapes, upper case and the final slash that path
    // drops.
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->fragment(), c.fragment);
    EXPECT_EQ(url->lastPathComponent(), c.lastPathComponent);
    EXPECT_EQ(url->pathExtension(), c.pathExtension);
    EXPECT_EQ(url->isFileURL(), std::string(c.scheme) == "file");
  }
}

struct PathEdit {
  const char* base;
  // Plain text, not yet encoded. It may hold several segments, as in Videos/x.mp4.
  std::optional<std::string> appended;  // absent: delete the last component
  const char* expected;
};

TEST(NSURLTest, EditsThePathAndKeepsQueryAndFragment) {
  // Deleting keeps the slash before the removed component, so /a/b.m3u8 becomes /a/, while a root
  // or empty path stays as it is. "clip.mp4" becomes "./" because an empty text would not parse.
  // Appending puts exactly one slash between the parts and encodes %, ? and #, which would
  // otherwise change the URL's structure. In "a:b/c:d" only the first colon is encoded: left
  // alone, it would make "a" a scheme.
  const PathEdit cases[] = {
      {"http://h/a/b.m3u8?x=1#f", std::nullopt, "http://h/a/?x=1#f"},
      {"http://h/a/", std::nullopt, "http://h/"},
      {"http://h/a", std::nullopt, "http://h/"},
      {"http://h/", std::nullopt, "http://h/"},
      {"http://h", std::nullopt, "http://h"},
      {"a/b", std::nullopt, "a/"},
      {"clip.mp4", std::nullopt, "./"},
      {"http://h/a", "b c.vtt", "http://h/a/b%20c.vtt"},
      {"http://h/a/", "x", "http://h/a/x"},
      {"http://h", "x", "http://h/x"},
      {"http://h/a?q#f", "b", "http://h/a/b?q#f"},
      {"file:///tmp/", "Videos/x.mp4", "file:///tmp/Videos/x.mp4"},
      {"http://h/a", "/b", "http://h/a/b"},
      {"http://h/a", "50%?#", "http://h/a/50%25%3F%23"},
      {"http://h/a", "caf\xC3\xA9", "http://h/a/caf%C3%A9"},
      {"?q", "a:b/c:d", "a%3Ab/c:d?q"},
      {"dir", "x", "dir/x"},
  };
  for (const PathEdit& c : cases) {
    SCOPED_TRACE(c.base);
    const auto base = NSURL::URLWithString(c.base);
    ASSERT_TRUE(base.has_value());
    const NSURL edited = c.appended ? base->URLByAppendingPathComponent(*c.appended)
                                    : base->URLByDeletingLastPathComponent();
    EXPECT_EQ(edited.absoluteString(), c.expected);
    // An edited URL is still a valid reference that reads back the same.
    const auto reparsed = NSURL::URLWithString(edited.absoluteString());
    ASSERT_TRUE(reparsed.has_value());
    // Catches an edit whose text looks plausible but splits differently, such as an appended #
    // that begins a fragment.
    EXPECT_EQ(reparsed->path(), edited.path());
    EXPECT_EQ(reparsed->query(), edited.query());
  }
}

TEST(NSURLTest, AppendedComponentReadsBackDecoded) {
  const auto base = NSURL::URLWithString("http://h/dir");
  ASSERT_TRUE(base.has_value());
  // The # must be encoded on the way in; left raw, it would cut the path to "/dir/my clip " and
  // start a fragment.
  const NSURL url = base->URLByAppendingPathComponent("my clip #2.mp4");
  EXPECT_EQ(url.lastPathComponent(), "my clip #2.mp4");
  EXPECT_EQ(url.path(), "/dir/my clip #2.mp4");
  EXPECT_EQ(url.pathExtension(), "mp4");
  EXPECT_FALSE(url.fragment().has_value());
}

TEST(NSURLTest, FileURLsEncodeAbsolutePaths) {
  struct Case {
    std::string path;
    std::string expected;
    // What path returns. It differs from the input where a final slash is dropped or a relative
    // path is made absolute.
    std::string readBack;
  };
  const std::string cwd = std::filesystem::current_path().string();
  // The working directory exists, so its URL ends with a slash and the relative row can add the
  // file name directly.
  const std::string cwdURL = NSURL::fileURLWithPath(cwd).absoluteString();
  // Only the last row depends on where the test runs. Its path avoids a double slash when the
  // working directory is the root. /no/such/dir/ keeps its slash in the URL because the input has
  // one, although there is no such directory.
  const Case cases[] = {
      {"/videos/a b#1?.mp4", "file:///videos/a%20b%231%3F.mp4", "/videos/a b#1?.mp4"},
      {"/videos/caf\xC3\xA9 100%.mov", "file:///videos/caf%C3%A9%20100%25.mov",
       "/videos/caf\xC3\xA9 100%.mov"},
      {"/no/such/dir/", "file:///no/such/dir/", "/no/such/dir"},
      {"/", "file:///", "/"},
      {"clip-that-does-not-exist.mp4", cwdURL + "clip-that-does-not-exist.mp4",
       (cwd == "/" ? "" : cwd) + "/clip-that-does-not-exist.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const NSURL url = NSURL::fileURLWithPath(c.path);
    EXPECT_EQ(url.absoluteString(), c.expected);
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), c.readBack);
    // Text produced from a path must pass the parser's own checks and give an equal URL.
    EXPECT_EQ(NSURL::URLWithString(url.absoluteString()), url);
  }
}

TEST(NSURLTest, FileURLOfAnExistingDirectoryEndsWithASlash) {
  // A directory that is sure to exist, as the library call throws otherwise.
  const std::string dir = std::filesystem::temp_directory_path().string();
  const NSURL url = NSURL::fileURLWithPath(dir);
  EXPECT_EQ(url.absoluteString().back(), '/');
  EXPECT_EQ(url.URLByAppendingPathComponent("x.vtt").path(),
            (std::filesystem::path(dir) / "x.vtt").string());
}

// No normalization takes place: scheme case, an empty query and a final slash each make a
// different URL, even where a server would treat them alike.
TEST(NSURLTest, EqualityComparesTheTextExactly) {
  const auto a = NSURL::URLWithString("http://h/a.mp4");
  EXPECT_EQ(a, NSURL::URLWithString("http://h/a.mp4"));
  EXPECT_NE(a, NSURL::URLWithString("HTTP://h/a.mp4"));
  EXPECT_NE(a, NSURL::URLWithString("http://h/a.mp4?"));
  EXPECT_NE(a, NSURL::URLWithString("http://h/a.mp4/"));
}

}  // namespace
