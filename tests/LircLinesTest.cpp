#include "remote/LircLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kt {
namespace {

using Lines = std::vector<std::string>;

// A literal's bytes, NULs included.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

TEST(LircLines, WholeLinesInOrderAndTheTailWaits) {
  TLircLineBuffer buffer;
  EXPECT_EQ(buffer.Feed("0000000000000001 00 KEY_1 r\n0000000000000002 00 KEY_2 r\n0000"),
            (Lines{"0000000000000001 00 KEY_1 r\n", "0000000000000002 00 KEY_2 r\n"}));
  EXPECT_EQ(buffer.Pending(), 4u);
  EXPECT_EQ(buffer.Feed("000000000003 00 KEY_3"), Lines{});
  EXPECT_EQ(buffer.Feed(" r\n"), Lines{"0000000000000003 00 KEY_3 r\n"});
  EXPECT_EQ(buffer.Pending(), 0u);
  EXPECT_EQ(buffer.Feed(""), Lines{});
  EXPECT_EQ(buffer.Feed("\n\n"), (Lines{"\n", "\n"}));
}

// However the stream is cut into reads, the same lines come out; any byte
// other than the line feed is just part of a line.
TEST(LircLines, EveryChunkingGivesTheSameLines) {
  const std::string a = "0000000000000001 00 KEY_1 r\n";
  const std::string b = Bytes("0000000000000002 01 K\0\xFC\xFF\r\n");
  const std::string c = "x\n";
  const std::string stream = a + b + c + "tail";
  for (size_t chunk = 1; chunk <= stream.size(); ++chunk) {
    SCOPED_TRACE(chunk);
    TLircLineBuffer buffer;
    Lines got;
    for (size_t pos = 0; pos < stream.size(); pos += chunk) {
      Lines part = buffer.Feed(std::string_view(stream).substr(pos, chunk));
      got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(got, (Lines{a, b, c}));
    EXPECT_EQ(buffer.Pending(), 4u);
  }
}

TEST(LircLines, OverlongLinesAreDroppedToTheirEnd) {
  constexpr size_t kMax = TLircLineBuffer::kMaxLine;
  const std::string good = "0000000000000001 00 KEY_1 r\n";

  // Garbage without line ends never grows the buffer, in one read or many.
  TLircLineBuffer buffer;
  EXPECT_EQ(buffer.Feed(std::string(3 * kMax, 'x')), Lines{});
  EXPECT_LT(buffer.Pending(), kMax);
  for (int i = 0; i < 5000; ++i) {
    ASSERT_EQ(buffer.Feed("garbage"), Lines{});
    ASSERT_LT(buffer.Pending(), kMax);
  }
  // The rest of the dropped line goes too; the next line is read.
  EXPECT_EQ(buffer.Feed("end of garbage\n" + good), Lines{good});

  // At the limit: a line of kMaxLine bytes with its line end gets through,
  // one byte more and it is dropped, whether in one read or byte by byte.
  const std::string fits = std::string(kMax - 1, 'y') + "\n";
  const std::string tooLong = std::string(kMax, 'z') + "\n";
  for (bool byteByByte : {false, true}) {
    SCOPED_TRACE(byteByByte);
    TLircLineBuffer b;
    Lines got;
    const std::string stream = fits + tooLong + good;
    if (byteByByte) {
      for (char ch : stream) {
        Lines part = b.Feed(std::string_view(&ch, 1));
        got.insert(got.end(), part.begin(), part.end());
      }
    } else {
      got = b.Feed(stream);
    }
    EXPECT_EQ(got, (Lines{fits, good}));
  }
}

TEST(LircLines, ClearStartsAfresh) {
  TLircLineBuffer buffer;
  buffer.Feed("half a li");
  buffer.Clear();
  EXPECT_EQ(buffer.Pending(), 0u);
  EXPECT_EQ(buffer.Feed("x\n"), Lines{"x\n"});

  // Also the dropping of an overlong line ends: the first line of the new
  // connection is read.
  buffer.Feed(std::string(2 * TLircLineBuffer::kMaxLine, 'x'));
  buffer.Clear();
  EXPECT_EQ(buffer.Feed("good\n"), Lines{"good\n"});
}

TEST(LircLines, KeyTextOf) {
  struct Case {
    std::string message;
    std::optional<std::string> key;
  };
  const Case cases[] = {
      {"0000000000000001 00 KEY_1 myremote\n", "KEY_1 myremote"},
      {"0000000000000001 00 X\n", "X"},                   // 22 characters: one of key text
      {"0000000000000001 00 \n", std::nullopt},           // 21 characters
      {"0000000000000001 00 KEY_1 myremote", "KEY_1 myremot"},  // the last character is taken for the line end
      {"0000000000000001 01 KEY_1 myremote\n", std::nullopt},   // held key: repeated
      {"0000000000000001 0A KEY_1 myremote\n", std::nullopt},
      {"0000000000000001 10 KEY_1 myremote\n", std::nullopt},
      {"0000000000000001 0 KEY_1 myremote\n", std::nullopt},
      {"0000000000000001 00 KEY_1 myremote\r\n", "KEY_1 myremote\r"},  // a CR stays in the key text
      {Bytes("0000000000000001 00 K\0\xFC\n"), Bytes("K\0\xFC")},
      {"", std::nullopt},
      {"\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(KeyTextOf(c.message), c.key);
  }
}

}  // namespace
}  // namespace kt
