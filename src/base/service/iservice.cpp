/*
 * Keeps the application pointer that init() receives; until then app() returns null.
 */
#include "service/iservice.h"

IService::IService(QObject *parent)
    : QObject(parent)
{
}

IService::~IService() = default;

bool IService::init(ISingleApplication *app)
{
    m_app = app;
    return true;
}

ISingleApplication *IService::app()
{
    return m_app;
}
