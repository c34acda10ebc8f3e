#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <utility>

// Two-way access to a value, handed to controls that edit it.
template <class Value> struct Binding {
    std::function<Value()> get;
    std::function<void(const Value &)> set;
};

// A view's private, transient state. It lives as long as the view that owns
// it; every write repaints that view. The initial value counts once, at creation.
template <class Value> class Local {
public:
    Local(QWidget *view, Value initial) : view_(view), value_(std::move(initial)) {}

    const Value &value() const { return value_; }
    operator const Value &() const { return value_; }

    void set(Value value)
    {
        value_ = std::move(value);
        if (view_)
            view_->update();
        if (onChange)
            onChange();
    }
    Local &operator=(Value value)
    {
        set(std::move(value));
        return *this;
    }

    Binding<Value> binding()
    {
        return {[this] { return value_; }, [this](const Value &v) { set(v); }};
    }

    // Runs after every write, for views that do more than repaint.
    std::function<void()> onChange;

private:
    QPointer<QWidget> view_;
    Value value_;
};
