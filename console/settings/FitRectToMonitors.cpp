#include "console/settings/FitRectToMonitors.h"

#include <algorithm>
#include <cstdint>

#include <QGuiApplication>
#include <QScreen>

namespace trv::console {

void FitRectToMonitors(int& leftIo, int& topIo, int& heightIo, int& widthIo, const std::vector<MonitorRect>& monitors)
{
    int64_t left = leftIo, top = topIo;
    int64_t right = left + widthIo, bottom = top + heightIo;

    const MonitorRect* primary = nullptr;
    for (const MonitorRect& m : monitors)
        if (m.primary) {
            primary = &m;
            break;
        }

    const MonitorRect* winner = nullptr;
    int64_t best = 0;
    for (const MonitorRect& m : monitors) {
        int64_t mL = m.left, mT = m.top, mR = mL + m.width, mB = mT + m.height;
        if (mL < left && mT < top && right < mR && bottom < mB)
            return;
        auto insideX = [&](int64_t x) { return mL < x && x < mR; };
        auto insideY = [&](int64_t y) { return mT < y && y < mB; };
        // A corner strictly inside bounds each factor by the monitor's size.
        int64_t overlap = 0;
        if (insideX(left) && insideY(top))
            overlap = (std::min(right, mR) - left) * (std::min(bottom, mB) - top);
        else if (insideX(left) && insideY(bottom))
            overlap = (std::min(right, mR) - left) * (bottom - std::max(top, mT));
        else if (insideX(right) && insideY(bottom))
            overlap = (right - std::max(left, mL)) * (bottom - std::max(top, mT));
        else if (insideX(right) && insideY(top))
            overlap = (std::min(bottom, mB) - top) * (right - std::max(left, mL));
        else
            continue;
        if (overlap > best) {
            winner = &m;
            best = overlap;
        }
    }

    if (winner) {
        int64_t mL = winner->left, mT = winner->top, mR = mL + winner->width, mB = mT + winner->height;
        if (winner->width < right - left)
            right = left + winner->width;
        if (winner->height < bottom - top)
            bottom = top + winner->height;
        if (left < mL) {
            right += mL - left;
            left = mL;
        }
        if (top < mT) {
            bottom += mT - top;
            top = mT;
        }
        if (right > mR) {
            left -= right - mR;
            right = mR;
        }
        if (bottom > mB) {
            top -= bottom - mB;
            bottom = mB;
        }
    } else if (primary) {
        int64_t width = right - left, height = bottom - top;
        left = primary->width / 2 + int64_t{primary->left} - width / 2;
        top = primary->height / 2 + int64_t{primary->top} - height / 2;
        right = left + width;
        bottom = top + height;
    } else {
        return;
    }
    // A stored size too large for any monitor may leave the centred origin
    // outside int; keep it at the nearest value.
    auto clampInt = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    leftIo = clampInt(left);
    topIo = clampInt(top);
    heightIo = clampInt(bottom - top);
    widthIo = clampInt(right - left);
}

std::vector<MonitorRect> ApplicationMonitors()
{
    std::vector<MonitorRect> out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        QRect g = s->geometry();
        out.push_back({g.left(), g.top(), g.width(), g.height(), s == primary});
    }
    return out;
}

void FitRectToMonitors(int& left, int& top, int& height, int& width)
{
    FitRectToMonitors(left, top, height, width, ApplicationMonitors());
}

}  // namespace trv::console
