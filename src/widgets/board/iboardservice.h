#pragma once

#include "board/iboardenum.h"
#include "service/iboardsettings.h"
#include "service/iservice.h"

#include <QColor>

class IBoard;

// Drives the Visualizer page's board for the settings service and the Visualizer page: clears,
// pen settings and tool switches. Holds no board state; every operation does nothing while the
// board is null (except the flash-pen flag). Singleton, GUI thread.
class IBoardService : public IService, public IBoardSettings
{
    Q_OBJECT
public:
    static IBoardService *instance();

    using IService::init;
    virtual void init();

    virtual void clearCurrentSlideAllItems();
    virtual void clearCurrentSlideInkItems();
    virtual void clearCurrentSlidePathItems();
    void modifyPencilColor(const QColor &color) override;
    void modifyPencilThickness(const int &thickness) override;
    // percent 0..100 becomes int(percent * 2.55) (100 gives 254); clamped to 0..100 first.
    void modifyPencilOpacity(const int &percent) override;
    void modifyPencilLinestyle(const int &style) override;
    // The opacity is an alpha (0..255) here, clamped to that range.
    virtual void modifyPencil(const QColor &color, const int &thickness, const int &opacity,
                              const int &style);
    void modifyEraseSize(const int &size) override;
    virtual void switchSelect(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchTextEdit(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchEraserPoint(int size, ZK_IBOARD_ENUM::SceneDisplayMode mode);
    // Always turns the flash pen off, with or without a board.
    virtual void switchPencil(const QColor &color, double thickness, double percent,
                              ZK_IBOARD_ENUM::SceneDisplayMode mode);
    // Turning it on from another tool selects the pencil with the configured pen.
    virtual void setPencilFlashMode(const bool &on);
    // Flash pen: the pencil's strokes vanish after a while.
    bool pencilFlashMode() const { return m_pencilFlashMode; }
    virtual void switchFigureLine(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureEndArrow(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureCircle(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureEllipse(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureTriangle(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureRegularTriangle(ZK_IBOARD_ENUM::SceneDisplayMode mode);
    virtual void switchFigureRectangle(ZK_IBOARD_ENUM::SceneDisplayMode mode);

    // Nothing without a board.
    void applyCameraResolution(const QSizeF &size) override;

    // Percent (0..100, clamped) to alpha: int(percent * 2.55).
    static int opacityFromPercent(double percent);
    // Points the service at a board (the Visualizer page's board at start-up, a test's board).
    void setBoard(IBoard *board) { m_board = board; }
    IBoard *board() const { return m_board; }

private:
    // Hands itself to the settings service, which sends the pen settings on.
    explicit IBoardService(QObject *parent = nullptr);
    ~IBoardService() override;
    // Hides both frames and ends text editing; false when there is no current slide.
    bool hideFrames();
    void setMode(ZK_IBOARD_ENUM::ModeType type);

    IBoard *m_board = nullptr;
    bool m_pencilFlashMode = false;
};
