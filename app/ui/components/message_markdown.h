#pragma once
// Server message and review bodies: the plain-text preview of a markdown text, and the markdown
// parsed into display blocks whose inline markup is written by us from the parsed document, so
// that raw HTML in the text stays text and no image is ever loaded.
#include <QString>
#include <QVariantList>

namespace orvane {

// The text with headings, quote markers, bullets, link targets, emphasis marks and backticks
// taken out, runs of blank lines folded into one line feed, and the ends trimmed.
QString stripMarkdown(const QString& text);

// True for an address worth handing to a browser: after trimming, not empty, with a host, and
// with the scheme http or https.
bool isWebLink(const QString& address);

struct MarkdownColours {
    QString onSurface = QStringLiteral("#ffffff");
    QString accent = QStringLiteral("#4f8cff");
};

// The parsed text as a list of blocks (maps) in reading order:
//   kind: "paragraph", "heading", "listItem", "quote" or "code"
//   level: heading level (1..6), list or quote nesting depth
//   marker: the list item's bullet or number ("•", "3.")
//   html: the block's inline content as rich text (escaped text, styled spans, links; never an
//         image), or, for "code", the escaped code with line breaks
//   links: each link target of the block with its text
// Images become nothing; HTML written in the text is shown as the text it is.
QVariantList markdownBlocks(const QString& markdown, const MarkdownColours& colours);

} // namespace orvane
