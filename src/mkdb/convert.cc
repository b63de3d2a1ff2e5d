/*
 * Converts a pci.ids text, read in blocks, into database entry lines. convertPciIds cuts the
 * blocks into lines, joining in pending a line that spans blocks, and gives them to Converter,
 * which parses a line, encodes the name and appends the entry to BufferedSink. Lines must go
 * through in file order, since one parser and one line counter serve the whole run. Malformed and
 * overlong lines are counted and reported through warn, and the conversion goes on.
 */
#include "mkdb/convert.h"

#include <array>
#include <cerrno>
#include <variant>

#include "mkdb/cp437_encode.h"
#include "mkdb/dbn_entry.h"
#include "mkdb/pci_ids.h"

namespace tovrime::mkdb {
namespace {

// Gathers output lines and hands them on in large pieces.
class BufferedSink {
 public:
  explicit BufferedSink(ByteSink& out) : out_(out) { buffer_.reserve(kFlushSize); }
  ~BufferedSink() { flush(); }
  BufferedSink(const BufferedSink&) = delete;
  BufferedSink& operator=(const BufferedSink&) = delete;
  void append(std::string_view bytes) {
    buffer_.append(bytes);
    // One append can carry the buffer past kFlushSize; the whole of it is written, so an appended
    // line is not split between writes.
    if (buffer_.size() >= kFlushSize) {
      flush();
    }
  }
  void flush() {
    if (!buffer_.empty()) {
      out_.write(buffer_);
      buffer_.clear();
    }
  }

 private:
  static constexpr std::size_t kFlushSize = std::size_t{64} * 1024;
  ByteSink& out_;
  std::string buffer_;
};

class Converter {
 public:
  Converter(ByteSink& out, const std::function<void(std::size_t, std::string_view)>& warn)
      : out_(out), warn_(warn) {}

  void line(std::string_view text) {
    // Raised before parsing, and for lines that yield no entry too, so the number passed to warn
    // is the line's place in the input, counted from 1.
    ++lineNumber_;
    const IdsLine parsed = parser_.parse(text);
    if (const auto* v = std::get_if<VendorEntry>(&parsed)) {
      ++stats_.vendors;
      write(vendorEntry(v->vendorId, encode(v->name)));
    } else if (const auto* d = std::get_if<DeviceEntry>(&parsed)) {
      ++stats_.devices;
      write(deviceEntry(d->vendorId, d->deviceId, encode(d->name)));
    } else if (const auto* bad = std::get_if<Malformed>(&parsed)) {
      malformed(bad->reason);
    }
  }
  void overlongLine() {
    ++lineNumber_;
    malformed("line too long");
  }
  [[nodiscard]] const ConvertStats& stats() const { return stats_; }
  void flush() { out_.flush(); }

 private:
  std::string encode(std::string_view utf8) {
    Encoded e = encodeCp437(utf8);
    stats_.replaced += e.replaced;
    // e.bytes is a member, which return would copy without the move.
    return std::move(e.bytes);
  }
  void write(const EntryText& entry) { out_.append(entry.line); }
  void malformed(std::string_view reason) {
    ++stats_.malformed;
    warn_(lineNumber_, reason);
  }

  BufferedSink out_;
  const std::function<void(std::size_t, std::string_view)>& warn_;
  PciIdsParser parser_;
  ConvertStats stats_;
  std::size_t lineNumber_ = 0;
};

}  // namespace

ConvertResult convertPciIds(ByteSource& input, ByteSink& output,
                            const std::function<void(std::size_t, std::string_view)>& warn,
                            const BreakFlag* stop) {
  Converter converter(output, warn);
  std::array<char, std::size_t{64} * 1024> block{};
  std::string pending;    // the start of a line that runs over the end of a block
  bool overlong = false;  // the current line is past kMaxIdsLine: drop it up to its LF
  ConvertResult result;
  for (;;) {
    if (stop != nullptr && stop->pending()) {
      result.stopped = true;
      break;
    }
    const SourceRead r = input.read(block);
    // Back to the top, where a break that interrupted the read is seen; without one the read is
    // repeated.
    if (r.error == EINTR) {
      continue;
    }
    if (r.error != 0) {
      result.readError = r.error;
      break;
    }
    if (r.size == 0) {
      // Input that ends without LF still has its last line to deliver; after a final LF pending is
      // empty and no extra line is counted.
      if (overlong) {
        converter.overlongLine();
      } else if (!pending.empty()) {
        converter.line(pending);
      }
      break;
    }
    std::string_view data(block.data(), r.size);
    while (!data.empty()) {
      const auto lf = data.find('\n');
      const std::string_view piece = data.substr(0, lf);
      // Tested before appending, so pending never grows beyond kMaxIdsLine, however long the line;
      // one of exactly that length is kept.
      if (!overlong && pending.size() + piece.size() > kMaxIdsLine) {
        overlong = true;
        pending.clear();
      }
      if (!overlong) {
        pending.append(piece);
      }
      if (lf == std::string_view::npos) {
        break;
      }
      if (overlong) {
        converter.overlongLine();
      } else {
        converter.line(pending);
      }
      pending.clear();
      overlong = false;
      data.remove_prefix(lf + 1);
    }
  }
  // A stop or a read error comes here too: entries converted so far are written, an unfinished
  // line in pending is not.
  converter.flush();
  result.stats = converter.stats();
  return result;
}

std::string summary(const ConvertStats& s) {
  return std::to_string(s.vendors) + " vendors, " + std::to_string(s.devices) + " devices, " +
         std::to_string(s.replaced) + " characters replaced, " + std::to_string(s.malformed) +
         " malformed lines skipped";
}

}  // namespace tovrime::mkdb
