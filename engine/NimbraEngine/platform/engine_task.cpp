#include "platform/engine_task.h"

namespace nimbra {

namespace {
const TaskContext& emptyContext()
{
    static const TaskContext empty;
    return empty;
}
thread_local const TaskContext* t_current = nullptr;
} // namespace

const TaskContext& TaskContext::current() { return t_current ? *t_current : emptyContext(); }

TaskContext::Scope::Scope(TaskContext context) : _previous(t_current), _context(std::move(context))
{
    t_current = &_context;
}

TaskContext::Scope::~Scope() { t_current = _previous; }

} // namespace nimbra
