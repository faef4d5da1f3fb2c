#ifndef VELRESULT_H
#define VELRESULT_H

#include <Velmora/velapicall.h>

#include <utility>

/*!
    \file velresult.h
    Velmora::VelResult, what the future of an operation's call holds.
*/

namespace Velmora {

/*!
    \class Velmora::VelResult
    The outcome of one call of an operation, as its QFuture holds it: the
    VelApiCall record (what was sent, what came back, why it failed) and the
    typed value, \c T.

    \code
    client.pet().getPetById(42).then(this, [](const Velmora::VelResult<Pet> &result) {
        if (result.isSuccess())
            show(result.value());
        else
            qWarning() << result.call().failureReason();
    });
    \endcode

    The value is default-constructed unless the call succeeded, never a
    value that looks like a success. Operations without a result give a
    VelResult<void>, which holds only the record.
*/
template<typename T>
class VelResult
{
public:
    /*!
        Constructs a result with an empty record and a default-constructed
        value.
    */
    VelResult() = default;
    /*!
        Constructs the result of \a call with the value \a value.
    */
    VelResult(const VelApiCall &call, const T &value) : m_call(call), m_value(value) { }
    /*!
        Constructs the result of \a call with the value \a value, moved in.
    */
    VelResult(const VelApiCall &call, T &&value) : m_call(call), m_value(std::move(value)) { }

    /*!
        Whether the call succeeded: VelApiCall::isSuccess() of call().
    */
    bool isSuccess() const { return m_call.isSuccess(); }
    /*!
        The record of the call.
    */
    const VelApiCall &call() const { return m_call; }
    /*!
        The value: the converted body of a successful call,
        default-constructed otherwise.
    */
    const T &value() const { return m_value; }
    /*!
        Moves the value out and returns it; the result then holds a
        default-constructed value.
    */
    T takeValue() { return std::exchange(m_value, T()); }

private:
    VelApiCall m_call;
    T m_value{};
};

/*!
    \class Velmora::VelResult<void>
    The outcome of one call of an operation without a result: the VelApiCall
    record alone.
*/
template<>
class VelResult<void>
{
public:
    /*!
        Constructs a result with an empty record.
    */
    VelResult() = default;
    /*!
        Constructs the result of \a call.
    */
    explicit VelResult(const VelApiCall &call) : m_call(call) { }

    /*!
        Whether the call succeeded: VelApiCall::isSuccess() of call().
    */
    bool isSuccess() const { return m_call.isSuccess(); }
    /*!
        The record of the call.
    */
    const VelApiCall &call() const { return m_call; }

private:
    VelApiCall m_call;
};

} // namespace Velmora

#endif // VELRESULT_H
