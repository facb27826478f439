/*
 * Pins down how a line is cut into words, how a text is quoted so that it survives the cutting,
 * and how a reader hands out words one at a time. The first two tests run tables of lines through
 * Shown, which flattens the words into plain strings so that a whole line compares in one step.
 * The quoting test goes the other way, from text to word and back through SplitWords. The last
 * test takes words singly and then asks for what is left uncut.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Words.h"

namespace platform {
namespace {

// The words of a line as text, quoted ones marked with a leading "q:".
std::vector<std::string> Shown(std::string_view line, Comments comments, std::string& error) {
  std::vector<Word> words;
  std::vector<std::string> shown;
  // A refused line gives an empty list, whatever SplitWords had put into words before it failed.
  if (!SplitWords(line, comments, words, error)) return shown;
  for (const Word& word : words) shown.push_back((word.quoted ? "q:" : "") + word.text);
  return shown;
}

TEST(WordsTest, LinesAreCutIntoWordsOrRefusedWithWhatIsWrong) {
  struct Case {
    std::string line;
    std::vector<std::string> words;
    std::string problem;  // empty when the line is fine
  };
  // Quotes may open inside a word: name="Big Blue" is one word, name=Big Blue, and the whole of it
  // counts as quoted.
  const Case cases[] = {
      {"", {}, ""},
      {"  \t ", {}, ""},
      {"user\tAlice   \r", {"user", "Alice"}, ""},
      {"company IBM name=\"Big Blue\" x=1", {"company", "IBM", "q:name=Big Blue", "x=1"}, ""},
      {"\"\" \"a\\\"b\\\\c\" \"\\x41\\x7e\\n\\r\\t\"", {"q:", "q:a\"b\\c", "q:A~\n\r\t"}, ""},
      {"\"tab\tinside\" caf\xc3\xa9", {"q:tab\tinside", "caf\xc3\xa9"}, ""},
      {"a#b \"#\"", {"a#b", "q:#"}, ""},
      {"\"unterminated", {}, "unterminated quoted text"},
      {"\"ends in\\", {}, "unterminated quoted text"},
      {"\"x\"y", {}, "text runs on after a closing quote"},
      {"a\\b", {}, "'\\' inside an unquoted word"},
      {"\"bad \\q\"", {}, "unknown escape \\q"},
      {"\"\\x4\"", {}, "\\x needs two hexadecimal digits"},
      {"\"\\xg0\"", {}, "\\x needs two hexadecimal digits"},
      {"a\x01", {}, "control character outside quotes"},
      {"mid\rline", {}, "control character outside quotes"},
      {"\"a\x7f\"", {}, "control character inside quotes (write it as \\xHH)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // No row has an unquoted word that begins with a hash, so both modes must agree; a#b and "#"
    // are there to prove it.
    for (const Comments comments : {Comments::kWholeLine, Comments::kToLineEnd}) {
      std::string error;
      EXPECT_EQ(Shown(c.line, comments, error), c.words);
      EXPECT_EQ(error, c.problem);
    }
  }
}

TEST(WordsTest, ACommentIsAWordThatBeginsWithAHash) {
  struct Case {
    std::string line;
    std::vector<std::string> wholeLine;
    std::vector<std::string> toLineEnd;
  };
  // With kWholeLine a hash matters only at the first word, so #1 after user stays a word; with
  // kToLineEnd it cuts the line there. The unclosed quote in the first row must raise no error,
  // being part of the comment.
  const Case cases[] = {
      {"# a comment \"unterminated", {}, {}},
      {"  \t#indented", {}, {}},
      {"IBM reset times=1  # the first is reset",
       {"IBM", "reset", "times=1", "#", "the", "first", "is", "reset"},
       {"IBM", "reset", "times=1"}},
      {"user #1 \"#2\"", {"user", "#1", "q:#2"}, {"user"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string error;
    EXPECT_EQ(Shown(c.line, Comments::kWholeLine, error), c.wholeLine);
    EXPECT_EQ(Shown(c.line, Comments::kToLineEnd, error), c.toLineEnd);
    EXPECT_EQ(error, "");
  }
}

TEST(WordsTest, AQuotedWordReadsBackAsItsText) {
  // The text with a zero byte needs its length given (3 + 1 + 4 = 8), or it would end at "nul".
  const std::string texts[] = {
      "",
      "plain",
      "/opt/pellor/dravolt.so",
      "two words",
      "#hash",
      "a\"b\\c",
      "\t\r\n",
      std::string("nul\0byte", 8),
      "\x01\x1f\x7f\x80\xff",
      "caf\xc3\xa9",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    const std::string word = QuoteWord(text);
    for (const Comments comments : {Comments::kWholeLine, Comments::kToLineEnd}) {
      std::vector<Word> words;
      std::string error;
      // Neighbours on both sides show that the quoted word neither swallows nor splits anything.
      // For the empty text, the count of three holds only if QuoteWord writes something for it.
      ASSERT_TRUE(SplitWords("key " + word + " next", comments, words, error)) << error;
      ASSERT_EQ(words.size(), 3u);
      EXPECT_EQ(words[1].text, text);
      EXPECT_EQ(words[2].text, "next");
    }
  }
  EXPECT_EQ(QuoteWord("plain"), "plain");  // bare where it can be
  EXPECT_EQ(QuoteWord("two words"), "\"two words\"");
}

TEST(WordsTest, TheRestOfTheLineStaysAsItIs) {
  WordReader reader("wait 103 1003  Downloading  'MSFT' \"x", Comments::kWholeLine);
  Word word;
  for (const char* expected : {"wait", "103", "1003"}) {
    ASSERT_TRUE(reader.Next(word));
    EXPECT_EQ(word.text, expected);
  }
  // Both blanks after 1003 are kept, and the unclosed quote does no harm because it is never cut
  // into a word.
  EXPECT_EQ(reader.Rest(), "  Downloading  'MSFT' \"x");
}

}  // namespace
}  // namespace platform
