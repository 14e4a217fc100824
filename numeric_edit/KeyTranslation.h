#pragma once

#include <QString>

#include <cstdint>

class QKeyEvent;

namespace tessik {

// How a Qt key event becomes the numeric edit's key codes (see KeyRules.h).

// The Windows virtual-key code of the key, for the keys a host's OnKeyDown
// can meaningfully see; 0 for keys without a layout-independent code
// (punctuation and the like).
uint16_t VirtualKeyOf(const QKeyEvent& e);

// The characters the key types, as a Windows edit would receive them:
// Backspace 8, Return 13, Escape 27, Ctrl+letter its control code, otherwise
// the key's text. Empty for keys that type nothing for the edit (F-keys,
// Alt+key, Ctrl with a key that is no letter).
QString CharactersOf(const QKeyEvent& e);

// Arrows, Home and End: the keys that only move the caret.
bool IsCaretKey(int qtKey);

}  // namespace tessik
