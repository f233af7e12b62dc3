#pragma once

#include <QPalette>

namespace tarvik {

/// For its lifetime the whole application draws with the light palette, views made before it
/// included, so that pictures for review look the same under a dark appearance; the palette
/// before it comes back after it. Scenarios hold one from before they make their views, since
/// some views take colours of the appearance they are made in.
class LightPictures {
public:
    LightPictures();
    ~LightPictures();
    LightPictures(const LightPictures&) = delete;
    LightPictures& operator=(const LightPictures&) = delete;

private:
    QPalette m_before;
};

} // namespace tarvik
