#include "VKRLib_CornerSearch.h"

#include "VKRLib_Brivant.h"
#include "VKRLib_Image.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

bool IsUniformType(int patchType)
{
    return patchType != 1 && patchType != 2 && patchType != 3 && patchType != 6;
}

// The three channels of a window copy.
struct Matrices {
    explicit Matrices(int n)
        : n(n), storage(3 * static_cast<std::size_t>(n) * n), columns(3 * static_cast<std::size_t>(n))
    {
        for (int c = 0; c < 3; ++c)
            for (int j = 0; j < n; ++j)
                columns[static_cast<std::size_t>(c) * n + j] =
                    storage.data() + (static_cast<std::size_t>(c) * n + j) * n;
    }
    unsigned char** channel(int c) { return columns.data() + static_cast<std::size_t>(c) * n; }

    int n;
    std::vector<unsigned char> storage;
    std::vector<unsigned char*> columns;
};

// One quarter of the picture to scan: anchors from (startX, startY) in steps of (sx, sy),
// the window's element [j][i] being the pixel (x0 + sx * j, y0 + sy * i).
struct Quarter {
    int sx, sy;
    std::int64_t startX, endX; // inclusive
    std::int64_t startY, endY;
};

class Scanner {
public:
    Scanner(const unsigned char* const planes[3], std::uint32_t width, std::uint32_t height,
            int patchType)
        : m_planes(planes), m_width(width), m_height(height), m_type(patchType),
          m_n(VKRLib_CornerSearch::WindowSize(patchType)), m_matrices(m_n)
    {
    }

    // The first anchor of the quarter whose window holds a corner, in scan order; writes
    // the corner found.
    bool Find(const Quarter& q, VKRLib_Point* corner)
    {
        // Anchors whose window would leave the planes are skipped.
        const std::int64_t reach = m_n - 1;
        const std::int64_t lowX = q.sx > 0 ? 0 : reach;
        const std::int64_t highX = q.sx > 0 ? std::int64_t(m_width) - 1 - reach : std::int64_t(m_width) - 1;
        const std::int64_t lowY = q.sy > 0 ? 0 : reach;
        const std::int64_t highY = q.sy > 0 ? std::int64_t(m_height) - 1 - reach : std::int64_t(m_height) - 1;
        Quarter c = q;
        if (q.sx > 0) {
            c.startX = std::max(c.startX, lowX);
            c.endX = std::min(c.endX, highX);
            if (c.startX > c.endX)
                return false;
        } else {
            c.startX = std::min(c.startX, highX);
            c.endX = std::max(c.endX, lowX);
            if (c.startX < c.endX)
                return false;
        }
        if (q.sy > 0) {
            c.startY = std::max(c.startY, lowY);
            c.endY = std::min(c.endY, highY);
            if (c.startY > c.endY)
                return false;
        } else {
            c.startY = std::min(c.startY, highY);
            c.endY = std::max(c.endY, lowY);
            if (c.startY < c.endY)
                return false;
        }
        return IsUniformType(m_type) ? FindUniform(c, corner) : FindCross(c, corner);
    }

private:
    unsigned char Pixel(int channel, std::int64_t x, std::int64_t y) const
    {
        return m_planes[channel][static_cast<std::size_t>(y) * m_width + static_cast<std::size_t>(x)];
    }

    // Copies the window and lets SearchPosition decide, so that every corner found is
    // one that SearchPosition accepts.
    bool Confirm(const Quarter& q, std::int64_t x0, std::int64_t y0, VKRLib_Point* corner)
    {
        for (int c = 0; c < 3; ++c) {
            unsigned char** m = m_matrices.channel(c);
            for (int j = 0; j < m_n; ++j)
                for (int i = 0; i < m_n; ++i)
                    m[j][i] = Pixel(c, x0 + q.sx * j, y0 + q.sy * i);
        }
        VKRLib_Point found{};
        if (!VKRLib_Brivant::SearchPosition(m_n, m_n, m_type, m_matrices.channel(0),
                                                 m_matrices.channel(1), m_matrices.channel(2),
                                                 &found))
            return false;
        corner->x = static_cast<std::int32_t>(x0 + q.sx * found.x);
        corner->y = static_cast<std::int32_t>(y0 + q.sy * found.y);
        return true;
    }

    // Uniform windows: each anchor is tested in place, stopping at the first pixel that
    // differs, before the window is copied.
    bool FindUniform(const Quarter& q, VKRLib_Point* corner)
    {
        const int tol = VKRLib_CornerSearch::kUniformTolerance;
        for (std::int64_t y0 = q.startY;; y0 += q.sy) {
            for (std::int64_t x0 = q.startX;; x0 += q.sx) {
                const int r0 = Pixel(0, x0, y0), g0 = Pixel(1, x0, y0), b0 = Pixel(2, x0, y0);
                bool uniform = true;
                for (int i = 0; i < m_n && uniform; ++i) {
                    const std::size_t row = static_cast<std::size_t>(y0 + q.sy * i) * m_width;
                    for (int j = 0; j < m_n; ++j) {
                        const std::size_t k = row + static_cast<std::size_t>(x0 + q.sx * j);
                        if (std::abs(m_planes[0][k] - r0) > tol || std::abs(m_planes[1][k] - g0) > tol ||
                            std::abs(m_planes[2][k] - b0) > tol) {
                            uniform = false;
                            break;
                        }
                    }
                }
                if (uniform && Confirm(q, x0, y0, corner))
                    return true;
                if (x0 == q.endX)
                    break;
            }
            if (y0 == q.endY)
                return false;
        }
    }

    // Cross marks: running sums of the green channel give the quadrant and cross means of
    // every anchor in constant time; only anchors whose green channel passes are copied.
    bool FindCross(const Quarter& q, VKRLib_Point* corner)
    {
        constexpr int n = VKRLib_CornerSearch::kWindowCross;
        constexpr int c = n / 2;
        const std::int64_t anchors = (q.endX - q.startX) * q.sx + 1;
        // Columns covered by the windows of one row of anchors, left to right.
        const std::int64_t x0Min = std::min(q.startX, q.endX);
        const std::int64_t xFirst = q.sx > 0 ? x0Min : x0Min - (n - 1);
        const std::int64_t span = anchors + n - 1;
        std::vector<std::int32_t> bandA(span), bandB(span);
        std::vector<std::int64_t> prefA(span + 1), prefB(span + 1), prefRow(span + 1);
        const unsigned char* g = m_planes[1];
        auto row = [&](std::int64_t y) { return g + static_cast<std::size_t>(y) * m_width + xFirst; };

        for (std::int64_t y0 = q.startY;; y0 += q.sy) {
            if (y0 == q.startY) {
                std::fill(bandA.begin(), bandA.end(), 0);
                std::fill(bandB.begin(), bandB.end(), 0);
                for (int i = 0; i < n; ++i) {
                    if (i == c)
                        continue;
                    const unsigned char* r = row(y0 + q.sy * i);
                    std::vector<std::int32_t>& band = i < c ? bandA : bandB;
                    for (std::int64_t x = 0; x < span; ++x)
                        band[x] += r[x];
                }
            } else {
                // The window moved one row on: each band loses its first row and gains
                // the one after its last.
                const std::int64_t prev = y0 - q.sy;
                const unsigned char* outA = row(prev);
                const unsigned char* inA = row(prev + q.sy * c);
                const unsigned char* outB = row(prev + q.sy * (c + 1));
                const unsigned char* inB = row(prev + q.sy * n);
                for (std::int64_t x = 0; x < span; ++x) {
                    bandA[x] += inA[x] - outA[x];
                    bandB[x] += inB[x] - outB[x];
                }
            }
            const unsigned char* centreRow = row(y0 + q.sy * c);
            for (std::int64_t x = 0; x < span; ++x) {
                prefA[x + 1] = prefA[x] + bandA[x];
                prefB[x + 1] = prefB[x] + bandB[x];
                prefRow[x + 1] = prefRow[x] + centreRow[x];
            }
            // Sum over the window columns j = j0 .. j1 of an anchor whose column j = 0
            // lies at index k0.
            auto columns = [&](const std::vector<std::int64_t>& pref, std::int64_t k0, int j0, int j1) {
                const std::int64_t a = k0 + q.sx * j0, b = k0 + q.sx * j1;
                return a <= b ? pref[b + 1] - pref[a] : pref[a + 1] - pref[b];
            };
            for (std::int64_t x0 = q.startX;; x0 += q.sx) {
                const std::int64_t k0 = x0 - xFirst;
                const std::int64_t kc = k0 + q.sx * c;
                const int gc = centreRow[kc];
                const std::int64_t cross =
                    columns(prefRow, k0, 0, n - 1) + bandA[kc] + bandB[kc];
                if (std::abs(gc - static_cast<int>(cross / (2 * n - 1))) < VKRLib_CornerSearch::kCrossTolerance) {
                    const std::size_t centre = static_cast<std::size_t>(y0 + q.sy * c) * m_width +
                                               static_cast<std::size_t>(x0 + q.sx * c);
                    const int rc = m_planes[0][centre], bc = m_planes[2][centre];
                    const int threshold = (rc < 100 || gc < 100 || bc < 100) ? 100
                                          : (rc < 180 || gc < 180 || bc < 180) ? 120
                                                                               : 70;
                    const std::int64_t quads[4] = {
                        columns(prefA, k0, 0, c - 1), columns(prefA, k0, c + 1, n - 1),
                        columns(prefB, k0, c + 1, n - 1), columns(prefB, k0, 0, c - 1)};
                    bool pass = true;
                    for (std::int64_t sum : quads)
                        if (std::abs(gc - static_cast<int>(sum / (c * c))) < threshold) {
                            pass = false;
                            break;
                        }
                    if (pass && Confirm(q, x0, y0, corner))
                        return true;
                }
                if (x0 == q.endX)
                    break;
            }
            if (y0 == q.endY)
                return false;
        }
    }

    const unsigned char* const* m_planes;
    std::uint32_t m_width;
    std::uint32_t m_height;
    int m_type;
    int m_n;
    Matrices m_matrices;
};

// Differences between a channel's centre and its region means decide a cross mark.
bool CrossMark(unsigned char** ch[3], VKRLib_Point* found)
{
    constexpr int n = VKRLib_CornerSearch::kWindowCross;
    constexpr int c = n / 2;
    int centre[3], cross[3], quad[3][4];
    for (int k = 0; k < 3; ++k) {
        unsigned char** m = ch[k];
        int sumCross = 0;
        int sums[4] = {0, 0, 0, 0};
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const int v = m[j][i];
                if (j == c || i == c)
                    sumCross += v;
                else if (j < c && i < c)
                    sums[0] += v;
                else if (j > c && i < c)
                    sums[1] += v;
                else if (j > c && i > c)
                    sums[2] += v;
                else
                    sums[3] += v;
            }
        centre[k] = m[c][c];
        cross[k] = sumCross / (2 * n - 1);
        for (int qd = 0; qd < 4; ++qd)
            quad[k][qd] = sums[qd] / (c * c);
    }
    for (int k = 0; k < 3; ++k)
        if (std::abs(centre[k] - cross[k]) >= VKRLib_CornerSearch::kCrossTolerance)
            return false;
    // A dark mark needs more contrast than a bright one.
    int threshold = 70;
    if (centre[0] < 100 || centre[1] < 100 || centre[2] < 100)
        threshold = 100;
    else if (centre[0] < 180 || centre[1] < 180 || centre[2] < 180)
        threshold = 120;
    for (int qd = 0; qd < 4; ++qd)
        for (int k = 0; k < 3; ++k)
            if (std::abs(centre[k] - quad[k][qd]) < threshold)
                return false;
    found->x = c;
    found->y = c;
    return true;
}

bool UniformWindow(int width, int height, unsigned char** ch[3])
{
    for (int k = 0; k < 3; ++k) {
        const int ref = ch[k][0][0];
        for (int j = 0; j < width; ++j)
            for (int i = 0; i < height; ++i)
                if (std::abs(ch[k][j][i] - ref) > VKRLib_CornerSearch::kUniformTolerance)
                    return false;
    }
    return true;
}

} // namespace

int VKRLib_CornerSearch::WindowSize(int patchType)
{
    return patchType == 4 || patchType == 5 ? kWindowUniform : kWindowCross;
}

int VKRLib_Brivant::SearchPosition(int width, int height, int patchType, unsigned char** red,
                                        unsigned char** green, unsigned char** blue,
                                        VKRLib_Point* found)
{
    if (!red || !green || !blue || width < 1 || height < 1)
        return 0;
    unsigned char** ch[3] = {red, green, blue};
    if (IsUniformType(patchType))
        return UniformWindow(width, height, ch) ? 1 : 0;
    // A cross mark is judged on a window of exactly its own size.
    if (width != VKRLib_CornerSearch::kWindowCross || height != VKRLib_CornerSearch::kWindowCross || !found)
        return 0;
    return CrossMark(ch, found) ? 1 : 0;
}

int VKRLib_Brivant::AutoPositionAlignment(VKRLib_Image* image, int patchType, VKRLib_Point* upperLeft,
                                          VKRLib_Point* upperRight, VKRLib_Point* lowerRight,
                                          VKRLib_Point* lowerLeft)
{
    if (!image)
        return 0;
    std::uint32_t width = 0, height = 0;
    unsigned char** planes = nullptr;
    if (image->GetWidth(&width) != 0 || image->GetHeight(&height) != 0 || image->GetPixels(planes) != 0 || !planes)
        return 0;
    const unsigned char* const rgb[3] = {planes[0], planes[1], planes[2]};
    return VKRLib_CornerSearch::Search(rgb, width, height, patchType, upperLeft, upperRight, lowerRight,
                                       lowerLeft);
}

int VKRLib_CornerSearch::Search(const unsigned char* const planes[3], std::uint32_t width,
                                std::uint32_t height, int patchType, VKRLib_Point* upperLeft,
                                VKRLib_Point* upperRight, VKRLib_Point* lowerRight,
                                VKRLib_Point* lowerLeft)
{
    if (!planes || !planes[0] || !planes[1] || !planes[2] || !upperLeft || !upperRight ||
        !lowerRight || !lowerLeft)
        return 0;
    const std::int64_t w = width, h = height;
    const std::int64_t hw = w / 2, hh = h / 2;
    // Upper corners scan rows 0 .. H/2 - 1, lower ones H - 1 down to H - H/2 + 1.
    const Quarter quarters[4] = {
        {+1, +1, 0, hw - 1, 0, hh - 1},
        {-1, +1, w - 1, w - hw, 0, hh - 1},
        {-1, -1, w - 1, w - hw, h - 1, h - hh + 1},
        {+1, -1, 0, hw - 1, h - 1, h - hh + 1},
    };
    static const char* const kLabels[4] = {"(1) Upper Left", "(2) Upper Right", "(3) Lower Right",
                                           "(4) Lower Left"};
    VKRLib_Point* corners[4] = {upperLeft, upperRight, lowerRight, lowerLeft};
    bool found[4] = {false, false, false, false};
    {
        Scanner scanner(planes, width, height, patchType);
        for (int k = 0; k < 4; ++k) {
            const Quarter& q = quarters[k];
            // An empty range of anchors (a picture too small for the window) finds nothing.
            const bool emptyX = q.sx > 0 ? q.startX > q.endX : q.startX < q.endX;
            const bool emptyY = q.sy > 0 ? q.startY > q.endY : q.startY < q.endY;
            if (!emptyX && !emptyY)
                found[k] = scanner.Find(q, corners[k]);
            std::printf("[%s Coord.] Position Alignment Result : %s\n", kLabels[k],
                        found[k] ? "Success!" : "Failed...");
        }
    }
    std::fflush(stdout);

    bool known[4] = {found[0], found[1], found[2], found[3]};
    if (!found[0] && found[1] && found[3]) {
        *upperLeft = {lowerLeft->x, upperRight->y};
        known[0] = true;
    }
    if (!found[1] && found[2] && known[0]) {
        *upperRight = {lowerRight->x, upperLeft->y};
        known[1] = true;
    }
    if (!found[2] && found[3] && known[1]) {
        *lowerRight = {upperRight->x, lowerLeft->y};
        known[2] = true;
    }
    if (!found[3] && known[0] && known[2]) {
        *lowerLeft = {upperLeft->x, lowerRight->y};
        known[3] = true;
    }
    return known[0] && known[1] && known[2] && known[3] ? 1 : 0;
}

int VKRLib_Brivant::outerproduct(VKRLib_Point a, VKRLib_Point b, VKRLib_Point c)
{
    // The differences of two 32-bit coordinates need 33 bits, so they are taken in 64
    // bits and their products in 128: no pair of corner points can overflow the test.
    using Wide = __int128;
    const Wide lhs = Wide(std::int64_t(b.x) - a.x) * Wide(std::int64_t(c.y) - b.y);
    const Wide rhs = Wide(std::int64_t(b.y) - a.y) * Wide(std::int64_t(c.x) - b.x);
    return lhs > rhs ? 1 : 0;
}

int VKRLib_Brivant::IsValidCalcPatchPoint(VKRLib_Point p1, VKRLib_Point p2, VKRLib_Point p3,
                                               VKRLib_Point p4)
{
    // Each turn (p[k+1] - p[k]) x (p[k+2] - p[k+1]) must be strictly positive.
    const VKRLib_Point p[4] = {p1, p2, p3, p4};
    for (int k = 0; k < 4; ++k)
        if (!outerproduct(p[k], p[(k + 1) % 4], p[(k + 2) % 4]))
            return 0;
    return 1;
}
