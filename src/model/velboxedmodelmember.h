#ifndef VELBOXEDMODELMEMBER_H
#define VELBOXEDMODELMEMBER_H

#include <Velmora/velmora_global.h>

#include <memory>
#include <utility>

namespace Velmora {

/*!
    \class Velmora::VelBoxedModelMember
    A VelModelMember whose value lives on the heap, for a member whose type
    contains its own model class (a recursive schema): a class cannot hold
    itself by value.

    Copies share the immutable value; set() replaces it with a new one, so
    changing a copy never changes the original. value() may only be called
    while hasValue() is \c true.

    \sa VelModelMember
*/
template<typename T>
class VelBoxedModelMember
{
public:
    /*! Returns \c true when the member is absent from the JSON object. */
    bool isAbsent() const { return state == State::Absent; }
    /*! Returns \c true when the member is present as null. */
    bool isNull() const { return state == State::Null; }
    /*! Returns \c true when the member is present with a value. */
    bool hasValue() const { return state == State::Value; }
    /*! Returns the value; only valid while hasValue() is \c true. */
    const T &value() const { return *stored; }
    /*! Holds a copy of \a value: the member is then present with it. */
    void set(const T &value)
    {
        stored = std::make_shared<const T>(value);
        state = State::Value;
    }
    /*! Holds \a value, moved in: the member is then present with it. */
    void set(T &&value)
    {
        stored = std::make_shared<const T>(std::move(value));
        state = State::Value;
    }
    /*! Makes the member present as null. */
    void setNull()
    {
        stored.reset();
        state = State::Null;
    }
    /*! Makes the member absent. */
    void clear()
    {
        stored.reset();
        state = State::Absent;
    }

private:
    enum class State : unsigned char { Absent, Null, Value };
    std::shared_ptr<const T> stored;
    State state = State::Absent;
};

} // namespace Velmora

#endif // VELBOXEDMODELMEMBER_H
