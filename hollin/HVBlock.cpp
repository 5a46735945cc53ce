/*
 * Blocks are made only through shared pointers so that execute() can hand a strong reference to
 * background work. A background run calls the code off the calling thread, then posts the
 * completion to the main thread. A foreground run calls code_ or code, then the completion, on the
 * caller's thread before returning.
 */
#include "HVBlock.h"

#include "platform/MainThread.h"

#include <QThreadPool>
#include <QtDebug>

namespace {
// Reaches the protected constructor for make_shared.
struct PlainBlock final : HVBlock
{
    // HVBlock::create() therefore makes a block that runs in the background, like
    // HVBackgroundBlock.
    PlainBlock()
        : HVBlock(true)
    {
    }
};
} // namespace

std::shared_ptr<HVBlock> HVBlock::create()
{
    return std::make_shared<PlainBlock>();
}

std::shared_ptr<HVBackgroundBlock> HVBackgroundBlock::create()
{
    return std::shared_ptr<HVBackgroundBlock>(new HVBackgroundBlock);
}

std::shared_ptr<HVFunctionBlock> HVFunctionBlock::create()
{
    return std::shared_ptr<HVFunctionBlock>(new HVFunctionBlock);
}

QVariantMap HVBlock::parameters() const
{
    std::lock_guard lock(m_parametersMutex);
    return m_parameters;
}

void HVBlock::setParameters(const QVariantMap &parameters)
{
    std::lock_guard lock(m_parametersMutex);
    m_parameters = parameters;
}

void HVBlock::setParameter(const QString &key, const QVariant &value)
{
    std::lock_guard lock(m_parametersMutex);
    m_parameters.insert(key, value);
}

void HVBlock::execute()
{
    if (m_runInBackgroundCode) {
        std::shared_ptr<HVBlock> self = weak_from_this().lock();
        // A block not owned by a shared_ptr has no weak owner, so nothing runs, not even the
        // completion.
        if (!self) {
            qWarning("HVBlock: a background block must be made with create()");
            return;
        }
        // Only m_code runs on this path; code_ is not consulted here.
        platform::runInBackground([self] {
            if (const Code code = self->m_code)
                code();
            else
                qWarning("HVBlock: background block without code; only its completion runs");
            platform::runOnMainThread([self] {
                if (const Code completion = self->m_completion)
                    completion();
            });
        });
        return;
    }
    if (m_codeWithBlock)
        m_codeWithBlock(*this);
    else if (m_code)
        m_code();
    if (m_completion)
        m_completion();
}

void HVBlock::returnToMain(std::function<void()> callback)
{
    platform::runOnMainThread(std::move(callback));
}
