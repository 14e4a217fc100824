#include "numeric_edit/KeyTranslation.h"

#include <QKeyEvent>

#include <utility>

#include "numeric_edit/KeyRules.h"

namespace tessik {

uint16_t VirtualKeyOf(const QKeyEvent& e) {
    const int k = e.key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>(k);  // 'A'..'Z'
    if (k >= Qt::Key_0 && k <= Qt::Key_9) {
        if (e.modifiers() & Qt::KeypadModifier) return static_cast<uint16_t>(96 + k - Qt::Key_0);
        return static_cast<uint16_t>(k);  // '0'..'9'
    }
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(112 + k - Qt::Key_F1);
    static constexpr std::pair<int, uint16_t> kCodes[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},
        {Qt::Key_Backtab, 9},   {Qt::Key_Return, 13},
        {Qt::Key_Enter, 13},    {Qt::Key_Shift, 16},
        {Qt::Key_Control, 17},  {Qt::Key_Alt, 18},
        {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},
        {Qt::Key_PageUp, 33},   {Qt::Key_PageDown, 34},
        {Qt::Key_End, 35},      {Qt::Key_Home, 36},
        {Qt::Key_Left, 37},     {Qt::Key_Up, 38},
        {Qt::Key_Right, 39},    {Qt::Key_Down, 40},
        {Qt::Key_Insert, 45},   {Qt::Key_Delete, kVkDelete},
    };
    for (const auto& [qtKey, code] : kCodes)
        if (qtKey == k) return code;
    return 0;
}

QString CharactersOf(const QKeyEvent& e) {
    // Control codes come from key() and modifiers(), not text(): X11 reports
    // Ctrl+C as "\x03" while synthetic events carry the plain letter.
    const int k = e.key();
    const Qt::KeyboardModifiers mods = e.modifiers();
    if (k == Qt::Key_Backspace) return QChar(kCharBackspace);
    if (k == Qt::Key_Return || k == Qt::Key_Enter) return QChar(kCharReturn);
    if (k == Qt::Key_Escape) return QChar(kCharEscape);
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (k >= Qt::Key_A && k <= Qt::Key_Z)
            return QChar(static_cast<char16_t>(k - Qt::Key_A + 1));
        return {};  // Ctrl with any other key types nothing
    }
    // Alt alone with a key is a menu or shortcut key, not typing.
    if (!(mods & Qt::AltModifier) || (mods & Qt::ControlModifier)) return e.text();
    return {};
}

bool IsCaretKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            return false;
    }
}

}  // namespace tessik
