#ifndef VELOPTIONAL_H
#define VELOPTIONAL_H

#include <Velmora/velmora_global.h>

namespace Velmora {

/*!
    \class Velmora::VelOptional
    An optional parameter or body of a generated operation: empty, or
    holding a value of type \c T.

    It offers the part of std::optional that callers of generated operations
    use: construction and assignment from a value, operator bool(),
    has_value(), operator*(), operator->() and reset(). Unlike
    std::optional it always holds a default-constructed \c T while empty, so
    operator*() is safe to call at any time, and it is much cheaper to
    compile: a large API instantiates one per optional type, and
    std::optional's instantiations would dominate the build.

    \c T must be default-constructible and copyable.
*/
template<typename T>
class VelOptional
{
public:
    /*! Constructs an empty optional. */
    VelOptional() = default;
    /*! Constructs an optional holding \a value. */
    VelOptional(const T &value) : stored(value), set(true) { }
    /*! Holds \a value from now on. */
    VelOptional &operator=(const T &value)
    {
        stored = value;
        set = true;
        return *this;
    }
    /*! Makes the optional empty again. */
    void reset()
    {
        stored = T();
        set = false;
    }
    /*! Returns \c true when a value is held. */
    bool has_value() const { return set; }
    /*! Returns \c true when a value is held. */
    explicit operator bool() const { return set; }
    /*! Returns the value; a default-constructed one when empty. */
    const T &operator*() const { return stored; }
    /*! Returns a pointer to the value; to a default-constructed one when empty. */
    const T *operator->() const { return &stored; }

private:
    T stored{};
    bool set = false;
};

} // namespace Velmora

#endif // VELOPTIONAL_H
