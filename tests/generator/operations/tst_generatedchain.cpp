// The client of chained.yaml, generated with two operations per class, so
// that ShopApi is declared in a chain of three classes: to its users it must
// be the one class it would be otherwise, on its own and handed out by the
// client object, with callbacks and futures, for the operations of every
// class of the chain.

#include <Chained/client.h>
#include <Chained/order.h>
#include <Chained/shopapi.h>
#include <Chained/shopapioperations1.h>

#include "testhttpserver.h"

#include <Velmora/velresult.h>

#include <QtCore/qjsondocument.h>
#include <QtCore/qjsonobject.h>
#include <QtTest/qtest.h>

#include <functional>
#include <memory>
#include <type_traits>

using namespace Qt::StringLiterals;
using namespace VelmoraTest;
using Chained::Order;
using Chained::ShopApi;
using Velmora::VelApiCall;
using Velmora::VelResult;

namespace {

// The model holds the name the chain would have taken first, so the chain
// takes the next free names.
using FirstShare = Chained::ShopApiOperations2_1;
using SecondShare = Chained::ShopApiOperations2_2;
static_assert(std::is_base_of_v<Velmora::VelObject, Chained::ShopApiOperations1>);
static_assert(std::is_base_of_v<Velmora::VelBaseApi, FirstShare>);
static_assert(std::is_base_of_v<FirstShare, SecondShare>);
static_assert(std::is_base_of_v<SecondShare, ShopApi>);
// Only the class itself is made by its users.
static_assert(std::is_constructible_v<ShopApi, QObject *>);
static_assert(!std::is_constructible_v<FirstShare, QObject *>);
static_assert(!std::is_constructible_v<SecondShare, QObject *>);

template<typename T, typename = void>
struct OffersExecute : std::false_type
{
};
template<typename T>
struct OffersExecute<T, std::void_t<decltype(&T::execute)>> : std::true_type
{
};
// The building blocks stay off the surface of the class, wherever its
// operations are declared.
static_assert(!OffersExecute<ShopApi>::value);
// The members of every share are the class's own.
static_assert(std::is_same_v<ShopApi::ListOrdersParameters, Chained::ShopApiListOrdersParameters>);
static_assert(
        std::is_same_v<ShopApi::GetOrderResponseHeaders, Chained::ShopApiGetOrderResponseHeaders>);
static_assert(
        std::is_same_v<decltype(std::declval<ShopApi &>().getOrder(1)), QFuture<VelResult<Order>>>);
static_assert(std::is_same_v<decltype(std::declval<Chained::Client &>().shop()), ShopApi &>);

enum class Form { Callback, Future };
enum class Owner { Alone, ClientObject };

// What the callback or the future of one call delivered: the record and the
// result in words.
struct Delivered
{
    int times = 0;
    VelApiCall call;
    QString result;

    void take(const VelApiCall &seen, const QString &text)
    {
        ++times;
        call = seen;
        result = text;
    }
};

QString describe(const Order &order)
{
    return u"order %1 %2"_s.arg(order.id()).arg(order.item());
}

QString describe(const QList<Order> &orders)
{
    return u"%1 orders"_s.arg(orders.size());
}

QString describe(const QString &text)
{
    return text;
}

// Delivers the result of a future's call.
template<typename T>
void deliverFuture(QFuture<VelResult<T>> future, QObject *context, Delivered &delivered)
{
    future.then(context, [&delivered](const VelResult<T> &result) {
        if constexpr (std::is_void_v<T>)
            delivered.take(result.call(), u"done"_s);
        else
            delivered.take(result.call(), describe(result.value()));
    });
}

// The callback of a call with a result, and of one without.
template<typename T>
auto callback(Delivered &delivered)
{
    return [&delivered](const VelApiCall &call, const T &value) {
        delivered.take(call, describe(value));
    };
}

auto doneCallback(Delivered &delivered)
{
    return [&delivered](const VelApiCall &call) { delivered.take(call, u"done"_s); };
}

Order order(qint64 id, const QString &item)
{
    Order order;
    order.setId(id);
    order.setItem(item);
    return order;
}

HttpResponse json(const QByteArray &body, int status, const QByteArray &reason)
{
    HttpResponse response = HttpResponse::withStatus(status, reason, body);
    response.headers = { { "Content-Type", "application/json" } };
    return response;
}

// The shop as the test server keeps it.
HttpResponse answer(const HttpRequest &request)
{
    const QByteArray path = request.path();
    if (path == "/v1/orders" && request.method == "GET")
        return json(R"([{"id":1},{"id":2}])", 200, "OK");
    if (path == "/v1/orders" && request.method == "POST")
        return json(request.body, 201, "Created");
    if (path == "/v1/orders/9" && request.method == "GET") {
        HttpResponse response = json(R"({"id":9,"item":"tea"})", 200, "OK");
        response.headers.append(std::pair<QByteArray, QByteArray>("X-Remaining", "4"));
        return response;
    }
    if (path == "/v1/orders/9" && request.method == "DELETE")
        return HttpResponse::withStatus(204, "No Content");
    if (path == "/v1/status")
        return HttpResponse::ok("open", "text/plain");
    return json(R"({"message":"no such order"})", 404, "Not Found");
}

using Call = std::function<void(ShopApi &, Form, QObject *, Delivered &)>;

} // namespace

Q_DECLARE_METATYPE(Form)
Q_DECLARE_METATYPE(Owner)

class tst_GeneratedChain : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void everyShareOnTheWire_data();
    void everyShareOnTheWire();
    void accessorsOfAShare();

private:
    // The class on its own or handed out by a client object (kept in
    // client), pointed at the test server.
    ShopApi *makeApi(Owner owner);

    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<ShopApi> alone;
    std::unique_ptr<Chained::Client> client;
};

void tst_GeneratedChain::init()
{
    server = std::make_unique<TestHttpServer>();
    QVERIFY(server->start());
    server->setHandler(answer);
}

void tst_GeneratedChain::cleanup()
{
    alone.reset();
    client.reset();
    server->stop();
    server.reset();
}

ShopApi *tst_GeneratedChain::makeApi(Owner owner)
{
    if (owner == Owner::Alone) {
        alone = std::make_unique<ShopApi>();
        return alone->setBaseUrl(server->url()) ? alone.get() : nullptr;
    }
    client = std::make_unique<Chained::Client>();
    return client->setBaseUrl(server->url()) ? &client->shop() : nullptr;
}

void tst_GeneratedChain::everyShareOnTheWire_data()
{
    QTest::addColumn<Owner>("owner");
    QTest::addColumn<Form>("form");
    QTest::addColumn<Call>("call");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("result");

    struct Operation
    {
        const char *name;
        Call call;
        QByteArray method, target, body;
        int status;
        QString result;
    };
    const Operation operations[] = {
        { "listOrders (first class)",
          [](ShopApi &api, Form form, QObject *context, Delivered &delivered) {
              ShopApi::ListOrdersParameters parameters;
              parameters.limit = 3;
              if (form == Form::Callback)
                  api.listOrders(parameters, context, callback<QList<Order>>(delivered));
              else
                  deliverFuture(api.listOrders(parameters), context, delivered);
          },
          "GET",
          "/v1/orders?limit=3",
          {},
          200,
          u"2 orders"_s },
        { "createOrder (first class)",
          [](ShopApi &api, Form form, QObject *context, Delivered &delivered) {
              if (form == Form::Callback)
                  api.createOrder(order(5, u"tea"_s), context, callback<Order>(delivered));
              else
                  deliverFuture(api.createOrder(order(5, u"tea"_s)), context, delivered);
          },
          "POST", "/v1/orders", R"({"id":5,"item":"tea"})", 201, u"order 5 tea"_s },
        { "getOrder (second class)",
          [](ShopApi &api, Form form, QObject *context, Delivered &delivered) {
              if (form == Form::Callback)
                  api.getOrder(9, context, callback<Order>(delivered));
              else
                  deliverFuture(api.getOrder(9), context, delivered);
          },
          "GET",
          "/v1/orders/9",
          {},
          200,
          u"order 9 tea"_s },
        { "deleteOrder (second class)",
          [](ShopApi &api, Form form, QObject *context, Delivered &delivered) {
              if (form == Form::Callback)
                  api.deleteOrder(9, context, doneCallback(delivered));
              else
                  deliverFuture(api.deleteOrder(9), context, delivered);
          },
          "DELETE",
          "/v1/orders/9",
          {},
          204,
          u"done"_s },
        { "shopStatus (the class itself)",
          [](ShopApi &api, Form form, QObject *context, Delivered &delivered) {
              if (form == Form::Callback)
                  api.shopStatus(context, callback<QString>(delivered));
              else
                  deliverFuture(api.shopStatus(), context, delivered);
          },
          "GET",
          "/v1/status",
          {},
          200,
          u"open"_s },
    };
    for (const Operation &operation : operations) {
        for (Owner owner : { Owner::Alone, Owner::ClientObject }) {
            for (Form form : { Form::Callback, Form::Future }) {
                QTest::addRow("%s, %s, %s", operation.name,
                              owner == Owner::Alone ? "alone" : "client object",
                              form == Form::Callback ? "callback" : "future")
                        << owner << form << operation.call << operation.method << operation.target
                        << operation.body << operation.status << operation.result;
            }
        }
    }
}

// Each operation, whichever class of the chain declares it, sends what the
// description says and delivers its result exactly once.
void tst_GeneratedChain::everyShareOnTheWire()
{
    QFETCH(Owner, owner);
    QFETCH(Form, form);
    QFETCH(Call, call);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, result);

    ShopApi *api = makeApi(owner);
    QVERIFY(api);
    Delivered delivered;
    QObject context;
    call(*api, form, &context, delivered);
    QTRY_COMPARE(delivered.times, 1);
    QVERIFY2(delivered.call.isSuccess(), qPrintable(delivered.call.failureReason()));
    QCOMPARE(delivered.call.httpStatus(), status);
    QCOMPARE(delivered.result, result);
    QCOMPARE(server->requests().size(), 1);
    const HttpRequest sent = server->lastRequest();
    QCOMPARE(sent.method, method);
    QCOMPARE(sent.target, target);
    if (!body.isEmpty())
        QCOMPARE(QJsonDocument::fromJson(sent.body), QJsonDocument::fromJson(body));
    QCoreApplication::processEvents();
    QCOMPARE(delivered.times, 1);
}

// The error and response header accessors of an operation of another class
// of the chain are reached through the class, as static members.
void tst_GeneratedChain::accessorsOfAShare()
{
    ShopApi *api = makeApi(Owner::Alone);
    QVERIFY(api);
    QObject context;
    Delivered found, missing;
    api->getOrder(9, &context, callback<Order>(found));
    api->getOrder(404, &context, callback<Order>(missing));
    QTRY_COMPARE(found.times + missing.times, 2);

    const Chained::ShopApiGetOrderResponseHeaders headers
            = ShopApi::getOrderResponseHeaders(found.call);
    QVERIFY(headers.xRemaining.has_value());
    QCOMPARE(*headers.xRemaining, 4);
    QVERIFY(!ShopApi::getOrderError(found.call));
    QVERIFY(!ShopApi::getOrderResponseHeaders(missing.call).xRemaining.has_value());
    QCOMPARE(missing.call.httpStatus(), 404);
    const std::optional<Chained::ShopApiOperations1> error = ShopApi::getOrderError(missing.call);
    QVERIFY(error);
    QCOMPARE(error->message(), u"no such order"_s);
}

QTEST_GUILESS_MAIN(tst_GeneratedChain)
#include "tst_generatedchain.moc"
