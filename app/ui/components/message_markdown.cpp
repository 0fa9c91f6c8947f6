#include "app/ui/components/message_markdown.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

namespace orvane {

namespace {

const QRegularExpression& markdownNoise()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s{0,3}#{1,6}\s+|^\s{0,3}>\s?|^\s{0,3}[-*+]\s+)"),
                                       QRegularExpression::MultilineOption);
    return re;
}

const QRegularExpression& markdownLink()
{
    static const QRegularExpression re(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"));
    return re;
}

const QRegularExpression& markdownEmphasis()
{
    static const QRegularExpression re(QStringLiteral(R"((\*{1,3}|_{1,3}|`))"));
    return re;
}

QString escaped(const QString& text)
{
    QString out = text.toHtmlEscaped();
    out.replace(QChar::LineSeparator, QStringLiteral("<br/>"));
    out.replace(QChar(u'\n'), QStringLiteral("<br/>"));
    return out;
}

// One fragment of a block as rich text; images give nothing.
QString fragmentHtml(const QTextFragment& fragment, const MarkdownColours& colours)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat())
        return {};
    QString text = fragment.text();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty())
        return {};
    QString html = escaped(text);
    QStringList style;
    if (format.fontFixedPitch() || format.fontFamilies().toStringList().contains(QStringLiteral("monospace")))
        style << QStringLiteral("font-family:monospace") << QStringLiteral("font-size:12px")
              << QStringLiteral("color:%1").arg(colours.onSurface);
    if (format.fontWeight() >= QFont::Bold)
        style << QStringLiteral("font-weight:700") << QStringLiteral("color:%1").arg(colours.onSurface);
    if (format.fontItalic())
        style << QStringLiteral("font-style:italic");
    if (format.fontStrikeOut())
        style << QStringLiteral("text-decoration:line-through");
    if (!style.isEmpty())
        html = QStringLiteral("<span style=\"%1\">%2</span>").arg(style.join(u';'), html);
    if (format.isAnchor() && !format.anchorHref().isEmpty()) {
        html = QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
                   .arg(format.anchorHref().toHtmlEscaped(), colours.accent, html);
    }
    return html;
}

QString blockHtml(const QTextBlock& block, const MarkdownColours& colours, QVariantMap& links)
{
    QString html;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        html += fragmentHtml(fragment, colours);
        const QTextCharFormat format = fragment.charFormat();
        if (format.isAnchor() && !format.anchorHref().isEmpty() && !format.isImageFormat()) {
            QString label = links.value(format.anchorHref()).toString() + fragment.text();
            label.remove(QChar::ObjectReplacementCharacter);
            links.insert(format.anchorHref(), label);
        }
    }
    return html;
}

QString listMarker(const QTextBlock& block)
{
    QTextList* list = block.textList();
    switch (list->format().style()) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return list->itemText(block);
    default:
        return QStringLiteral("•");
    }
}

} // namespace

QString stripMarkdown(const QString& text)
{
    QString out = text;
    out.remove(markdownNoise());
    out.replace(markdownLink(), QStringLiteral("\\1"));
    out.remove(markdownEmphasis());
    out.replace(QRegularExpression(QStringLiteral("\n{2,}")), QStringLiteral("\n"));
    return out.trimmed();
}

bool isWebLink(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QVariantList markdownBlocks(const QString& markdown, const MarkdownColours& colours)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownFeatures(QTextDocument::MarkdownDialectGitHub
                                                                   | QTextDocument::MarkdownNoHTML));
    QVariantList blocks;
    QVariantMap code; // consecutive code lines gather into one block
    auto flushCode = [&] {
        if (!code.isEmpty()) {
            blocks.append(code);
            code.clear();
        }
    };
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const bool isCode = format.hasProperty(QTextFormat::BlockCodeFence) || format.nonBreakableLines();
        if (isCode) {
            const QString line = escaped(block.text());
            if (code.isEmpty())
                code = {{QStringLiteral("kind"), QStringLiteral("code")}, {QStringLiteral("level"), 0},
                        {QStringLiteral("marker"), QString()}, {QStringLiteral("html"), line}};
            else
                code[QStringLiteral("html")] = code.value(QStringLiteral("html")).toString() + QStringLiteral("<br/>") + line;
            continue;
        }
        flushCode();
        QVariantMap links;
        const QString html = blockHtml(block, colours, links);
        QVariantMap entry{{QStringLiteral("html"), html}, {QStringLiteral("marker"), QString()},
                          {QStringLiteral("level"), 0}, {QStringLiteral("links"), links}};
        if (format.headingLevel() > 0) {
            entry[QStringLiteral("kind")] = QStringLiteral("heading");
            entry[QStringLiteral("level")] = format.headingLevel();
        } else if (block.textList()) {
            entry[QStringLiteral("kind")] = QStringLiteral("listItem");
            entry[QStringLiteral("level")] = std::max(1, block.textList()->format().indent());
            entry[QStringLiteral("marker")] = listMarker(block);
        } else if (format.property(QTextFormat::BlockQuoteLevel).toInt() > 0) {
            entry[QStringLiteral("kind")] = QStringLiteral("quote");
            entry[QStringLiteral("level")] = format.property(QTextFormat::BlockQuoteLevel).toInt();
        } else {
            entry[QStringLiteral("kind")] = QStringLiteral("paragraph");
        }
        // A paragraph that held only an image leaves no trace.
        if (html.isEmpty() && entry[QStringLiteral("kind")] == QStringLiteral("paragraph"))
            continue;
        blocks.append(entry);
    }
    flushCode();
    return blocks;
}

} // namespace orvane
