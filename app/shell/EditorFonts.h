#pragma once

#include <QFont>

namespace tarvik {

/// The fonts of block drawings, in pixel sizes so that the drawings do not depend on the
/// screen's dpi. Qt sets pixel sizes in whole pixels: 10.5 rounds up and 9.5 down, so that the
/// sizes keep their order.
class EditorFonts {
public:
    /// 10 px, medium.
    static const QFont& blockMedium();
    /// 11 px, semibold.
    static const QFont& blockSemibold();
    /// 9 px, regular.
    static const QFont& blockSmall();
    /// 9 px, fixed-width, for values whose digits must not move.
    static const QFont& blockDigits();
};

} // namespace tarvik
