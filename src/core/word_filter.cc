#include "core/bytes_in_word.h"
#include "core/entry_filter.h"

namespace tovrime {
namespace {

// The first test: Ctrl-Z in the word at p, or the vendor digit in the word five bytes on. In the
// database made from pci.ids, 79 to 98 of 100 four-byte words pass it, by the digit.
[[gnu::always_inline]] inline Word screenAt(const char* p, Word vendorDigit) {
  return zeroBytes(loadWord(p) ^ everyByte(kCtrlZ)) | zeroBytes(loadWord(p + 5) ^ vendorDigit);
}

// The whole test, for a word the first did not pass. XOR makes each byte an entry needs zero and
// OR joins the bytes of one entry, so that an entry is a zero byte of a word; the first mark is
// the first candidate.
Word marksAt(const char* p, Word vendorDigit, Word deviceDigit) {
  const Word here = loadWord(p);
  const Word vendorAt5 = loadWord(p + 5) ^ vendorDigit;
  const Word vendorEntry = (here ^ everyByte('v')) | vendorAt5;
  const Word deviceEntry = (here ^ everyByte('d')) | vendorAt5 | (loadWord(p + 9) ^ deviceDigit);
  return zeroBytes(vendorEntry) | zeroBytes(deviceEntry) | zeroBytes(here ^ everyByte(kCtrlZ));
}

}  // namespace

// Two words a step, in two tests: the cheap one for both, the whole one only where it found
// something.
std::size_t findEntryCandidateWords(const char* data, std::size_t from, std::size_t to,
                                    CandidateKeys keys) {
  const Word vendorDigit = everyByte(keys.vendorDigit);
  const Word deviceDigit = everyByte(keys.deviceDigit);
  const char* const end = data + to;
  for (const char* p = data + from; p < end; p += 2 * sizeof(Word)) {
    if ((screenAt(p, vendorDigit) | screenAt(p + sizeof(Word), vendorDigit)) == 0) {
      continue;
    }
    for (const char* word = p; word < p + 2 * sizeof(Word); word += sizeof(Word)) {
      const Word marks = marksAt(word, vendorDigit, deviceDigit);
      if (marks != 0) {
        const char* at = word + firstMarked(marks);
        return static_cast<std::size_t>((at < end ? at : end) - data);
      }
    }
  }
  return to;
}

}  // namespace tovrime
