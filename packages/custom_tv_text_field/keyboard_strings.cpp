#include "keyboard_strings.h"

namespace orvane {
namespace {

KeyboardStrings& current()
{
    static KeyboardStrings strings;
    return strings;
}

} // namespace

KeyboardStrings KeyboardStrings::fromLookup(const std::function<QString(const QString& key)>& tr)
{
    KeyboardStrings s;
    s.space = tr(QStringLiteral("keyboardSpace"));
    s.deleteLabel = tr(QStringLiteral("delete"));
    s.search = tr(QStringLiteral("search"));
    s.done = tr(QStringLiteral("done"));
    s.holdForAccents = tr(QStringLiteral("keyboardHoldForAccents"));
    s.close = tr(QStringLiteral("keyboardClose"));
    s.styleNative = tr(QStringLiteral("keyboardStyleNative"));
    s.styleClassic = tr(QStringLiteral("keyboardStyleClassic"));
    s.styleGlass = tr(QStringLiteral("keyboardStyleGlass"));
    s.styleDocked = tr(QStringLiteral("keyboardStyleDocked"));
    s.searchThisLibrary = tr(QStringLiteral("searchThisLibrary"));
    s.clear = tr(QStringLiteral("clear"));
    return s;
}

QVariantMap KeyboardStrings::toMap() const
{
    return {{QStringLiteral("space"), space},
            {QStringLiteral("delete"), deleteLabel},
            {QStringLiteral("search"), search},
            {QStringLiteral("done"), done},
            {QStringLiteral("holdForAccents"), holdForAccents},
            {QStringLiteral("close"), close},
            {QStringLiteral("styleNative"), styleNative},
            {QStringLiteral("styleClassic"), styleClassic},
            {QStringLiteral("styleGlass"), styleGlass},
            {QStringLiteral("styleDocked"), styleDocked},
            {QStringLiteral("searchThisLibrary"), searchThisLibrary},
            {QStringLiteral("clear"), clear}};
}

const KeyboardStrings& keyboardStrings()
{
    return current();
}

void setKeyboardStrings(KeyboardStrings strings)
{
    current() = std::move(strings);
}

} // namespace orvane
