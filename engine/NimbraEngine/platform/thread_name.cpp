#include "platform/thread_name.h"

#include <pthread.h>

namespace nimbra {

void setCurrentThreadName(const std::string& name)
{
    const std::string cut = name.substr(0, 15);
    pthread_setname_np(pthread_self(), cut.c_str());
}

std::string currentThreadName()
{
    char buffer[16] = {};
    pthread_getname_np(pthread_self(), buffer, sizeof buffer);
    return buffer;
}

} // namespace nimbra
