/*
 * Gives blocks and documents their plain text and hands HTML to html::Reader. It also builds a
 * document straight from plain text, as preformatted blocks bounded by kMaxBlockBytes and
 * kMaxHtmlBlocks.
 */
#include "net/HtmlDocument.h"

#include "net/HtmlChars.h"
#include "net/HtmlCharset.h"
#include "net/HtmlReader.h"

#include <algorithm>

namespace net {

std::string HtmlBlock::plainText() const {
  std::string out;
  if (!marker.empty()) out = marker + " ";
  for (auto& r : runs) out += r.text;
  return out;
}

// Blank runs without a link are ignored. Every other run must carry a link, all the same href, and
// at least one must. Runs "  " and "More" linking to one address give true; adding a plain "."
// gives false.
bool HtmlBlock::isSingleLink() const {
  if (kind == Kind::Image) return !href.empty();
  const std::string* href = nullptr;
  for (auto& r : runs) {
    bool blank = std::all_of(r.text.begin(), r.text.end(), [](char c) { return html::isSpace(c); });
    if (blank && r.href.empty()) continue;
    if (r.href.empty()) return false;
    if (href && *href != r.href) return false;
    href = &r.href;
  }
  return href != nullptr;
}

std::string HtmlDocument::plainText() const {
  std::string out;
  for (auto& b : blocks) {
    if (b.kind == HtmlBlock::Kind::Image || b.kind == HtmlBlock::Kind::Rule || b.kind == HtmlBlock::Kind::Control)
      continue;
    if (!out.empty()) out += '\n';
    out += b.plainText();
  }
  return out;
}

HtmlDocument parseHtml(std::string_view html, const std::string& url) { return net::html::Reader(html, url).read(); }

HtmlDocument plainTextDocument(std::string_view text, const std::string& url) {
  HtmlDocument doc;
  doc.url = url;
  doc.base = url;
  std::string_view rest = html::cutUtf8(text, kMaxHtmlBytes);
  doc.truncated = rest.size() < text.size();
  std::string para;
  // Trailing line breaks are dropped so no block ends in an empty line. Once the block cap is
  // reached, text is thrown away and the document marked truncated.
  auto flush = [&] {
    while (!para.empty() && (para.back() == '\n' || para.back() == '\r')) para.pop_back();
    if (para.empty()) return;
    if (doc.blocks.size() >= kMaxHtmlBlocks) {
      doc.truncated = true;
      para.clear();
      return;
    }
    HtmlBlock b;
    b.kind = HtmlBlock::Kind::Preformatted;
    b.runs.push_back(HtmlRun{std::move(para), {}, false, false, false});
    doc.blocks.push_back(std::move(b));
    para.clear();
  };
  while (!rest.empty()) {
    auto nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view{} : rest.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool blank = std::all_of(line.begin(), line.end(), [](char c) { return html::isSpace(c); });
    if (blank) {
      flush();
      continue;
    }
    while (line.size() > kMaxBlockBytes) {  // one huge line: cut between characters
      std::string_view piece = html::cutUtf8(line, kMaxBlockBytes);
      // If the first kMaxBlockBytes bytes are all continuation bytes, the boundary search comes
      // back empty; a raw cut keeps the loop moving.
      if (piece.empty()) piece = line.substr(0, kMaxBlockBytes);
      flush();
      para = std::string(piece);
      flush();
      line.remove_prefix(piece.size());
    }
    // Starts a new block rather than let one paragraph pass kMaxBlockBytes.
    if (para.size() + line.size() > kMaxBlockBytes) flush();
    if (!para.empty()) para += '\n';
    para += line;
  }
  flush();
  return doc;
}

}  // namespace net
