#pragma once

// The pictures of the synthetic camera: a document on a desk, an empty desk, a test
// pattern, or the pictures of a folder; blue-green-red, 8-bit, three channels.
//
// The still part of a scene is drawn once per size and light state and kept; a frame is that
// still plus sensor noise from a pre-drawn tile (its rows offset per frame) above the band at
// the bottom (colour bars, a sweeping bar, the frame number in digits and as a 16-cell binary
// code). A frame can be handed out a few rows at a time (prepare, then rows), so that an
// encoder reads it without a frame-sized buffer of its own.
// The resting scene is drawn straight into its still, the desk's grain row by row: a large
// frame's first picture writes little memory besides the still itself. Desks (kept for moving
// pages only), noise tiles and the stills of resting pages are shared by all scenes of the
// process (the most recently used, up to 256 MB); a moving page redraws its still in place.
// A folder picture "<name>.laser.<ext>" is shown in place of "<name>.<ext>" while the laser is
// on. A folder's pictures are read and scaled once per size, each when first shown, and read
// again only when the file changes (up to kPictureBytes of scaled pictures per size; the
// rest are read each time they are shown).
// Not thread-safe: one scene belongs to one device.

#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

#include <opencv2/core.hpp>

#include <cstdint>

struct SyntheticMotion
{
    enum Kind { Still, Turn, Drift } kind = Still;
    int moving = 0; // Turn: frames of page movement per cycle
    int still = 0; // Turn: frames lying still per cycle

    // "still", "turn:M:S" or "drift"; anything else is Still.
    static SyntheticMotion parse(const QString &text);
};

struct SyntheticLook
{
    bool lamp = false; // brightens the scene by a fifth
    bool laser = false; // three red lines across the page
    int brightness = 0; // offset added to every channel
};

class SyntheticScene
{
public:
    // kind: "document", "desk", "pattern" or "folder" (anything else: "document").
    SyntheticScene(const QString &kind, const QString &folder, const SyntheticMotion &motion);

    // Makes frame number frame at size ready for rows(): draws only what changed.
    void prepare(const QSize &size, std::uint64_t frame, const SyntheticLook &look);
    // Rows y0 to y0 + out.rows of the prepared frame into out (CV_8UC3, the frame's width).
    void rows(int y0, cv::Mat &out) const;
    // The frame with number frame at size, into out (CV_8UC3, reallocated when needed).
    void render(const QSize &size, std::uint64_t frame, const SyntheticLook &look, cv::Mat &out);

    // Corners of the page on frame number frame at size, in frame pixels, in the order top
    // left, top right, bottom left, bottom right (outline 0, 1, 3, 2). Empty without a page.
    QVector<QPointF> pageCorners(const QSize &size, std::uint64_t frame) const;
    static QVector<QPointF> pageCorners(const QString &kind, const SyntheticMotion &motion,
                                        const QSize &size, std::uint64_t frame);

    // Frees the pictures every scene shares (desks, noise, resting stills), kept so that a
    // device opened again draws nothing again: for a process at rest. Any thread.
    static void dropSharedLayers();

private:
    // Page pose on a frame: turn angle (degrees) and shift (fraction of the width).
    struct Pose
    {
        double angle = 0.0;
        double shift = 0.0;
        bool operator==(const Pose &o) const { return angle == o.angle && shift == o.shift; }
    };
    static Pose pose(const SyntheticMotion &motion, std::uint64_t frame);
    static QVector<QPointF> cornersFor(const QSize &size, const Pose &pose);

    void buildDesk(const QSize &size);
    void buildNoise(const QSize &size);
    void buildStill(const QSize &size, const Pose &pose, const SyntheticLook &look,
                    std::uint64_t frame);
    // Draws the page with its shadow, the lamp's light, the laser lines and the brightness
    // onto scene, in place.
    void finishScene(cv::Mat &scene, const QSize &size, const SyntheticLook &look,
                     std::uint64_t frame) const;
    // Rows first to first + out.rows of the prepared frame's band into out.
    void bandRows(int first, cv::Mat &out) const;

    QString m_kind;
    QStringList m_files; // the pictures played, then the lit views of some of them
    int m_played = 0; // pictures played, in name order
    QVector<int> m_litIndex; // by picture played: its lit view's index in m_files, or -1
    SyntheticMotion m_motion;

    QSize m_deskSize;
    cv::Mat m_desk; // desk with gradient and grain; drawn for moving pages only
    cv::Mat m_page; // page texture (lines, seal), drawn once
    cv::Mat m_noise; // noise tile of kNoiseRows rows, the frame's width; rows offset per frame

    // A folder picture scaled to the frame size; empty when not kept.
    struct Picture
    {
        cv::Mat scaled;
        qint64 stamp = 0; // modification time (ms since the epoch) of the file read
    };
    static constexpr std::size_t kPictureBytes = std::size_t(512) << 20;
    // The folder's picture index at size, from the kept ones or read; empty when unreadable.
    cv::Mat picture(int index, const QSize &size, qint64 *stamp);

    QSize m_stillSize;
    Pose m_stillPose;
    SyntheticLook m_stillLook;
    int m_stillPicture = -1;
    // Modification time (ms since the epoch) of the picture in m_still, checked on every frame:
    // a file renamed over it is shown from the next frame.
    qint64 m_stillStamp = 0;
    cv::Mat m_still; // the scene without band and noise, darkened by the noise mean
    cv::Mat m_moving; // a moving page's still, never shared: redrawn in place each frame
    // The prepared frame: its number, the band's first row and height (0 when the frame is
    // too short for one), the noise tile's row under the frame's first row, and the number's
    // digits as a mask (255 on the glyphs) with the band position of its top left corner.
    std::uint64_t m_number = 0;
    int m_bandTop = 0;
    int m_bandRows = 0;
    int m_noiseOffset = 0;
    cv::Mat m_text;
    cv::Point m_textAt;
    QSize m_picturesSize;
    QVector<Picture> m_pictures; // by index in m_files, at m_picturesSize
    std::size_t m_pictureBytes = 0;

    // The desk, noise and scene built at the size streamed before the current one: a camera
    // going to its still size and back redraws neither.
    struct Built
    {
        QSize deskSize;
        cv::Mat desk, noise;
        QSize stillSize;
        Pose stillPose;
        SyntheticLook stillLook;
        int stillPicture = -1;
        qint64 stillStamp = 0;
        cv::Mat still;
        QSize picturesSize;
        QVector<Picture> pictures;
        std::size_t pictureBytes = 0;
    } m_other;
    void swapBuilt();
};
