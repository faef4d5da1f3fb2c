#ifndef VELBOXEDMODELMEMBER_H
#define VELBOXEDMODELMEMBER_H

#include <Velmora/velmora_global.h>
#include <Velmora/velmodelmemberstate.h>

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

    \sa VelModelMember, VelModelMemberState
*/
template<typename T>
class VelBoxedModelMember : public VelModelMemberState
{
public:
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
    std::shared_ptr<const T> stored;
};

} // namespace Velmora

#endif // VELBOXEDMODELMEMBER_H
