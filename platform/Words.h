// The one way a line of the text files here is cut into words: the installation's store,
// marketsim's data and rules files, and the UI's scripts.
//
// Words are separated by blanks (spaces and tabs); a CR that ends the line belongs to its CR LF
// end. A word is bare text, a quoted text, or bare text followed by a quoted one (key="two
// words"); a blank or the end of the line follows the closing quote. Inside quotes \\ is a
// backslash, \" a quote, \n a line feed, \r a carriage return, \t a tab and \xHH any byte; a
// backslash or a quote inside bare text, and a control character other than a tab anywhere, are
// refused, so that every text has one spelling. A "#" that begins a bare word starts a comment.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Comments {
  kWholeLine,  // only a line whose first word begins with "#" is a comment
  kToLineEnd,  // any bare word that begins with "#" starts a comment to the end of the line
};

struct Word {
  std::string text;
  bool quoted = false;  // some of it was written in quotes
};

// Reads the words of one line in turn.
class WordReader {
 public:
  WordReader(std::string_view line, Comments comments);

  // The next word: false at the end of the words, and also, with Error() set, at a word that
  // breaks the rules above.
  bool Next(Word& word);
  // What follows the last word read, exactly as it stands.
  std::string_view Rest() const { return line_.substr(at_); }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(std::string problem);

  std::string_view line_;
  Comments comments_;
  std::size_t at_ = 0;
  bool first_ = true;
  std::string error_;
};

// Every word of the line; false with a message when it breaks the rules.
bool SplitWords(std::string_view line, Comments comments, std::vector<Word>& words,
                std::string& error);

// The text as one word that reads back as exactly that text: bare when it can be, quoted
// otherwise.
std::string QuoteWord(std::string_view text);

}  // namespace platform
