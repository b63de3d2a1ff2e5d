#include "core/bytes_in_word.h"
#include "core/entry_filter.h"

namespace tovrime {
namespace {

struct WordProbe {
  Word vendorDigit;
  Word deviceDigit;
};

// Marks at the positions of the word at p where a candidate may be. XOR makes each byte an entry
// needs zero and OR joins the bytes of one entry, so that an entry is a zero byte of a word:
// (v|at5) & (d|at5|at9), or at5 | (v & (d|at9)). AND keeps the zero bytes of both kinds and makes
// a few of its own (one in about 1400 bytes of a real database), which the caller sifts out:
// one test fewer a word.
[[gnu::always_inline]] inline Word marksAt(const char* p, const WordProbe& k) {
  const Word here = loadWord(p);
  const Word deviceAt9 = loadWord(p + 9) ^ k.deviceDigit;
  const Word entries = (loadWord(p + 5) ^ k.vendorDigit) |
                       ((here ^ everyByte('v')) & ((here ^ everyByte('d')) | deviceAt9));
  return zeroBytes(entries) | zeroBytes(here ^ everyByte(kCtrlZ));
}

}  // namespace

// Two words a step. The first mark is never past the first candidate, since the marks are exact
// up to their first zero byte: a mark that is no candidate only moves the search on by a byte.
std::size_t findEntryCandidateWords(const char* data, std::size_t from, std::size_t to,
                                    CandidateKeys keys) {
  const WordProbe probe{everyByte(keys.vendorDigit), everyByte(keys.deviceDigit)};
  const char* const end = data + to;
  const char* p = data + from;
  while (p < end) {
    const Word low = marksAt(p, probe);
    const Word high = marksAt(p + sizeof(Word), probe);
    if ((low | high) == 0) {
      p += 2 * sizeof(Word);
      continue;
    }
    p += low != 0 ? firstMarked(low) : sizeof(Word) + firstMarked(high);
    if (p >= end) {
      break;
    }
    if (isEntryCandidate(p, keys)) {
      return static_cast<std::size_t>(p - data);
    }
    ++p;
  }
  return to;
}

}  // namespace tovrime
