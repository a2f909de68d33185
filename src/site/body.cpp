/*
 * Writes a pack as the JSON object {"files": {name: content}} through a sink. request_body walks
 * the files in pack order and picks quoted_text or base64_object for each; both cut the content
 * into pieces, encode each piece alone and hand it on before taking the next. The sink's first
 * error goes straight back to the caller. The overload that returns a string runs the same path
 * with a sink that appends.
 */
#include "site/body.h"

#include <algorithm>
#include <array>

#include "common/utf8.h"
#include "val/write.h"

namespace site {
namespace {

// Bytes of a file taken at a time: a multiple of 3, so each piece's base64 needs no padding.
constexpr std::size_t kPieceBytes = 3 * 16 * 1024;

constexpr std::array<std::string_view, 9> kTextKinds = {"html", "htm", "js", "mjs", "css", "json", "txt", "svg", "gltf"};

// Both tests must hold: a listed kind and valid UTF-8. A "js" file with a stray byte goes as
// base64, since a JSON string couldn't carry that byte unchanged.
bool goes_as_text(const PackFile& file) {
  if (std::ranges::find(kTextKinds, kind_of(file.name)) == kTextKinds.end()) return false;
  const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
  return common::is_valid_utf8(text);
}

// The text as one JSON string, quoted piece by piece. A piece never ends right after "<", so
// the quoting of "</" sees both characters.
Result<void> quoted_text(std::string_view text, const BodySink& sink) {
  if (auto sent = sink("\""); !sent) return sent;
  while (!text.empty()) {
    std::size_t cut = std::min(text.size(), kPieceBytes);
    while (cut < text.size() && text[cut - 1] == '<') ++cut;
    const std::string quoted = val::quote(text.substr(0, cut));
    // quote puts a pair of quotes around each piece; they come off here, because the whole
    // string's own pair is sent once, around the loop.
    if (auto sent = sink(std::string_view(quoted).substr(1, quoted.size() - 2)); !sent) return sent;
    text.remove_prefix(cut);
  }
  return sink("\"");
}

Result<void> base64_object(std::span<const std::uint8_t> bytes, const BodySink& sink) {
  if (auto sent = sink("{\"base64\": \""); !sent) return sent;
  while (!bytes.empty()) {
    const std::size_t take = std::min(bytes.size(), kPieceBytes);
    // A full piece of 49152 bytes becomes 65536 characters. Only the last piece can end in "=", so
    // the joined pieces equal the base64 of the whole file.
    if (auto sent = sink(base64(bytes.first(take))); !sent) return sent;
    bytes = bytes.subspan(take);
  }
  return sink("\"}");
}

}  // namespace

std::string base64(std::span<const std::uint8_t> bytes) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Four characters for each started group of three: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t at = 0;
  for (; at + 3 <= bytes.size(); at += 3) {
    const std::uint32_t group = (std::uint32_t{bytes[at]} << 16) | (std::uint32_t{bytes[at + 1]} << 8) | bytes[at + 2];
    // The highest six bits come first: "Man" is 0x4D616E, which splits into 19, 22, 5, 46 and
    // gives "TWFu".
    for (const int shift : {18, 12, 6, 0}) out += kAlphabet[(group >> shift) & 63];
  }
  const std::size_t left = bytes.size() - at;
  if (left > 0) {
    // The absent bytes count as zero bits, and "=" stands for each of them: "M" gives "TQ==" and
    // "Ma" gives "TWE=".
    const std::uint32_t group = (std::uint32_t{bytes[at]} << 16) | (left == 2 ? std::uint32_t{bytes[at + 1]} << 8 : 0);
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += left == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

Result<void> request_body(const SitePack& pack, const BodySink& sink) {
  if (auto sent = sink("{\"files\": {"); !sent) return sent;
  bool first = true;
  for (const PackFile& file : pack.files) {
    // The comma goes before each file but the first, so none is left hanging after the last.
    const std::string head = (first ? "" : ", ") + val::quote(file.name) + ": ";
    first = false;
    if (auto sent = sink(head); !sent) return sent;
    const std::string_view text(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size());
    auto written = goes_as_text(file) ? quoted_text(text, sink) : base64_object(file.bytes, sink);
    if (!written) return written;
  }
  return sink("}}");
}

std::string request_body(const SitePack& pack) {
  std::string body;
  const auto appended = request_body(pack, [&body](std::string_view piece) -> Result<void> {
    body += piece;
    return {};
  });
  (void)appended;  // appending to a string never fails
  return body;
}

}  // namespace site
