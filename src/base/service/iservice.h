#pragma once

#include <QObject>

class ISingleApplication;

// Base of the singleton services: knows the application object, not owned. The services sit
// below the windows; what they drive above them is handed to them by the layer that owns it
// (the board service's board, the settings service's board settings). GUI thread.
class IService : public QObject
{
    Q_OBJECT
public:
    explicit IService(QObject *parent = nullptr);
    ~IService() override;

    // Picks up the application. Always true.
    virtual bool init(ISingleApplication *app);
    virtual ISingleApplication *app();

protected:
    ISingleApplication *m_app = nullptr;
};
