#pragma once

#include <QPalette>

class QWidget;

namespace tarvik {

/// For its lifetime the application draws with the light palette, and the given view carries
/// it explicitly, so that pictures for review look the same under a dark appearance.
class LightPictures {
public:
    explicit LightPictures(QWidget& view);
    ~LightPictures();
    LightPictures(const LightPictures&) = delete;
    LightPictures& operator=(const LightPictures&) = delete;

private:
    QPalette m_before;
};

} // namespace tarvik
