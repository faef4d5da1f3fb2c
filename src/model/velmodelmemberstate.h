#ifndef VELMODELMEMBERSTATE_H
#define VELMODELMEMBERSTATE_H

#include <Velmora/velmora_global.h>

namespace Velmora {

/*!
    \class Velmora::VelModelMemberState
    The state that every member of a generated model has, whatever its
    type: absent, present as null, or present with a value.

    VelModelMember and VelBoxedModelMember derive from it, so that the
    state queries are one set of functions for every member type, and so
    that the library can check the members of a model through pointers to
    this base (see Velmora::ModelJson::MemberCheck).
*/
class VelModelMemberState
{
public:
    /*! Returns \c true when the member is absent from the JSON object. */
    bool isAbsent() const { return state == State::Absent; }
    /*! Returns \c true when the member is present as null. */
    bool isNull() const { return state == State::Null; }
    /*! Returns \c true when the member is present with a value. */
    bool hasValue() const { return state == State::Value; }

protected:
    /*! The three states of a JSON member. */
    enum class State : unsigned char {
        Absent, //!< not in the JSON object
        Null, //!< present as null
        Value, //!< present with a value
    };
    /*! The member's state; absent after construction. */
    State state = State::Absent;
};

} // namespace Velmora

#endif // VELMODELMEMBERSTATE_H
