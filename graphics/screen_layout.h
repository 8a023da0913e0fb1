// Where things are on the 640 x 480 back buffer.
#pragma once

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int kRefreshRateHz = 60;

// The 512 x 448 play field, framed by the black mask strips.
constexpr int kPlayfieldLeft = 64;
constexpr int kPlayfieldTop = 16;
constexpr int kPlayfieldWidth = 512;
constexpr int kPlayfieldHeight = 448;

// Play-field x coordinates start at this screen x.
constexpr float kPlayfieldScreenX = static_cast<float>(kPlayfieldLeft);
