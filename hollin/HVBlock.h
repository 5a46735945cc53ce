#pragma once

#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>

// A small work item: its work runs inline or on the global thread pool, then its completion
// runs (on the main thread after background work). Items are made with create() and held
// by shared pointer, so a background run keeps the item alive until its completion ran.
class HVBlock : public std::enable_shared_from_this<HVBlock>
{
public:
    using Code = std::function<void()>;
    using CodeWithBlock = std::function<void(HVBlock &)>;

    virtual ~HVBlock() = default;
    HVBlock(const HVBlock &) = delete;
    HVBlock &operator=(const HVBlock &) = delete;

    [[nodiscard]] static std::shared_ptr<HVBlock> create();

    [[nodiscard]] bool runInBackgroundCode() const { return m_runInBackgroundCode; }
    void setRunInBackgroundCode(bool value) { m_runInBackgroundCode = value; }

    [[nodiscard]] Code code() const { return m_code; }
    void setCode(Code code) { m_code = std::move(code); }

    [[nodiscard]] CodeWithBlock code_() const { return m_codeWithBlock; }
    void setCode_(CodeWithBlock code) { m_codeWithBlock = std::move(code); }

    // The parameters are read and written under a lock: work on another thread may use them.
    [[nodiscard]] QVariantMap parameters() const;
    void setParameters(const QVariantMap &parameters);
    void setParameter(const QString &key, const QVariant &value);

    [[nodiscard]] Code completion() const { return m_completion; }
    void setCompletion(Code completion) { m_completion = std::move(completion); }

    // Background: queues the work and returns at once. Foreground: runs code_ (or else
    // code), then the completion, before returning.
    void execute();

    // Queues callback to the main thread and returns at once.
    static void returnToMain(std::function<void()> callback);

protected:
    explicit HVBlock(bool runInBackground)
        : m_runInBackgroundCode(runInBackground)
    {
    }

private:
    bool m_runInBackgroundCode = true;
    Code m_code;
    CodeWithBlock m_codeWithBlock;
    Code m_completion;
    mutable std::mutex m_parametersMutex;
    QVariantMap m_parameters;
};

// Runs its work in the background unless told otherwise.
class HVBackgroundBlock final : public HVBlock
{
public:
    [[nodiscard]] static std::shared_ptr<HVBackgroundBlock> create();

private:
    HVBackgroundBlock()
        : HVBlock(true)
    {
    }
};

// Runs its work on the calling thread unless told otherwise.
class HVFunctionBlock final : public HVBlock
{
public:
    [[nodiscard]] static std::shared_ptr<HVFunctionBlock> create();

private:
    HVFunctionBlock()
        : HVBlock(false)
    {
    }
};
