#ifndef VELMODELMEMBER_H
#define VELMODELMEMBER_H

#include <Velmora/velmora_global.h>
#include <Velmora/velmodelmemberstate.h>

#include <utility>

namespace Velmora {

/*!
    \class Velmora::VelModelMember
    A member of a generated model that tells the three states of a JSON
    member apart: absent, present as null, or present with a value of type
    \c T.

    The value is held inline. A default-constructed member is absent.
    value() is always safe to call: it returns a default-constructed \c T
    unless hasValue() is true. For a member whose type contains its own
    model class, see VelBoxedModelMember.

    \sa VelModelMemberState, VelBoxedModelMember, Velmora::ModelJson::take(),
   Velmora::ModelJson::put()
*/
template<typename T>
class VelModelMember : public VelModelMemberState
{
public:
    /*! Returns the value; a default-constructed one unless hasValue() is \c true. */
    const T &value() const { return stored; }
    /*! Holds \a value: the member is then present with it. */
    void set(const T &value)
    {
        stored = value;
        state = State::Value;
    }
    /*! Holds \a value, moved in: the member is then present with it. */
    void set(T &&value)
    {
        stored = std::move(value);
        state = State::Value;
    }
    /*! Makes the member present as null. */
    void setNull()
    {
        stored = T();
        state = State::Null;
    }
    /*! Makes the member absent. */
    void clear()
    {
        stored = T();
        state = State::Absent;
    }

private:
    T stored{};
};

} // namespace Velmora

#endif // VELMODELMEMBER_H
