#include "console/forms/Application.h"

#include <QCoreApplication>

namespace trv::console {
namespace {

std::function<void()>& Handler()
{
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void EndApplication()
{
    if (Handler())
        Handler()();
    else
        QCoreApplication::exit(0);
}

std::function<void()> SetEndApplication(std::function<void()> handler)
{
    std::function<void()> old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

}  // namespace trv::console
