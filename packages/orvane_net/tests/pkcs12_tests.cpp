#include "orvane_net/pkcs12_decoder.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// A throw-away PKI made with the openssl command: a root CA, a leaf it signed, and bundles.
class Pkcs12Fixture : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir();
        ASSERT_TRUE(dir->isValid());
        ssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             path("root.key"), "-out", path("root.crt"), "-days", "30", "-subj", "/CN=Orvane Root"});
        ssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", path("leaf.key"),
             "-out", path("leaf.csr"), "-utf8", "-subj", "/O=Orvane/CN=Clïent Leaf"});
        ssl({"x509", "-req", "-in", path("leaf.csr"), "-CA", path("root.crt"), "-CAkey", path("root.key"),
             "-CAcreateserial", "-out", path("leaf.crt"), "-days", "8000"});
        ssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout",
             path("plain.key"), "-out", path("plain.crt"), "-days", "30", "-subj", "/O=No Common Name"});
        // Root listed before the leaf in the input.
        QFile combined(path("root_first.pem"));
        ASSERT_TRUE(combined.open(QIODevice::WriteOnly));
        combined.write(read("root.crt") + read("leaf.crt"));
        combined.close();
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }

    static QString path(const QString& name) { return dir->filePath(name); }
    static QByteArray read(const QString& name)
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QString ssl(const QStringList& args, int* exitCode = nullptr)
    {
        QProcess p;
        p.start("openssl", args);
        p.waitForFinished(60000);
        if (exitCode)
            *exitCode = p.exitCode();
        else
            EXPECT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << "\n"
                                       << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // A bundle of the leaf (with the root) exported with extra options.
    static QByteArray exportBundle(const QString& name, const QStringList& extra, const QString& in = "leaf.crt")
    {
        QStringList args{"pkcs12", "-export", "-inkey", path("leaf.key"), "-in", path(in), "-passout", "pass:s3cret",
                         "-out", path(name)};
        if (in == "leaf.crt")
            args << "-certfile" << path("root.crt");
        ssl(args + extra);
        return read(name);
    }
    static QString normalizedKey(const QString& pemFile)
    {
        return ssl({"pkey", "-in", pemFile});
    }
    static Pkcs12Error errorOf(const QByteArray& bundle, const QString& password)
    {
        try {
            decodePkcs12(bundle, password);
        } catch (const Pkcs12Exception& e) {
            return e.error();
        }
        ADD_FAILURE() << "decoding succeeded";
        return Pkcs12Error::invalid;
    }

    void expectLeafAndRoot(const Pkcs12Decoded& decoded)
    {
        const auto chain = QSslCertificate::fromData(decoded.chainPem.toUtf8());
        ASSERT_EQ(chain.size(), 2);
        EXPECT_EQ(chain[0], QSslCertificate::fromData(read("leaf.crt")).first());
        EXPECT_EQ(chain[1], QSslCertificate::fromData(read("root.crt")).first());
        EXPECT_EQ(decoded.commonName, QString::fromUtf8("Clïent Leaf"));
        EXPECT_EQ(decoded.notAfter, chain[0].expiryDate().toUTC());
        QFile key(path("decoded.key"));
        ASSERT_TRUE(key.open(QIODevice::WriteOnly));
        key.write(decoded.keyPem.toUtf8());
        key.close();
        EXPECT_EQ(normalizedKey(path("decoded.key")), normalizedKey(path("leaf.key")));
    }

    static QTemporaryDir* dir;
};

QTemporaryDir* Pkcs12Fixture::dir = nullptr;

} // namespace

TEST_F(Pkcs12Fixture, DecodesBundlesOfEveryCommonForm)
{
    struct Form {
        const char* name;
        QStringList options;
    };
    const Form forms[] = {
        {"modern.p12", {}}, // PBES2 / AES-256-CBC / hmacWithSHA256, SHA-256 MAC
        {"legacy.p12", {"-legacy"}}, // RC2-40 certificates, 3DES key, SHA-1 MAC
        {"des.p12", {"-certpbe", "PBE-SHA1-3DES", "-keypbe", "PBE-SHA1-3DES"}},
        {"aes128.p12", {"-certpbe", "AES-128-CBC", "-keypbe", "AES-192-CBC", "-macalg", "SHA512"}},
        {"nomac.p12", {"-nomac"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        const QByteArray bundle = exportBundle(form.name, form.options);
        ASSERT_FALSE(bundle.isEmpty());
        expectLeafAndRoot(decodePkcs12(bundle, "s3cret"));
    }
}

TEST_F(Pkcs12Fixture, RootListedFirstStillGivesLeafFirstChain)
{
    const QByteArray bundle = exportBundle("rootfirst.p12", {}, "root_first.pem");
    expectLeafAndRoot(decodePkcs12(bundle, "s3cret"));
}

TEST_F(Pkcs12Fixture, SelfSignedWithoutCommonName)
{
    ssl({"pkcs12", "-export", "-inkey", path("plain.key"), "-in", path("plain.crt"), "-passout", "pass:", "-out",
         path("plain.p12")});
    const auto decoded = decodePkcs12(read("plain.p12"), "");
    EXPECT_EQ(decoded.commonName, "");
    EXPECT_EQ(QSslCertificate::fromData(decoded.chainPem.toUtf8()).size(), 1);
}

TEST_F(Pkcs12Fixture, BmpStringCommonName)
{
    QFile config(path("bmp.cnf"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[req]\ndistinguished_name=dn\nstring_mask=default\n[dn]\n");
    config.close();
    ssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes", "-keyout", path("bmp.key"),
         "-out", path("bmp.crt"), "-days", "3", "-utf8", "-config", path("bmp.cnf"), "-subj", "/CN=日本 Client"});
    EXPECT_TRUE(ssl({"asn1parse", "-in", path("bmp.crt")}).contains("BMPSTRING"));
    ssl({"pkcs12", "-export", "-inkey", path("bmp.key"), "-in", path("bmp.crt"), "-passout", "pass:x", "-out",
         path("bmp.p12")});
    EXPECT_EQ(decodePkcs12(read("bmp.p12"), "x").commonName, QString::fromUtf8("日本 Client"));
}

TEST_F(Pkcs12Fixture, WrongPasswordAndUnsupportedSchemes)
{
    EXPECT_EQ(errorOf(exportBundle("modern.p12", {}), "wrong"), Pkcs12Error::wrongPassword);
    EXPECT_EQ(errorOf(exportBundle("legacy.p12", {"-legacy"}), "wrong"), Pkcs12Error::wrongPassword);
    // Without a MAC only the key's decryption can tell: about one wrong password in 256 passes
    // the padding check and yields garbage, which must never come back as a key.
    const QByteArray nomac = exportBundle("nomac.p12", {"-nomac"});
    for (int i = 0; i < 1500; ++i) {
        const QString wrong = QStringLiteral("wrong-%1").arg(i);
        ASSERT_EQ(errorOf(nomac, wrong), Pkcs12Error::wrongPassword) << wrong.toStdString();
    }

    EXPECT_EQ(errorOf(exportBundle("camellia.p12", {"-keypbe", "CAMELLIA-256-CBC"}), "s3cret"),
              Pkcs12Error::unsupported);
    EXPECT_EQ(errorOf(exportBundle("rc4.p12", {"-legacy", "-certpbe", "PBE-SHA1-RC4-128"}), "s3cret"),
              Pkcs12Error::unsupported);
}

TEST_F(Pkcs12Fixture, MalformedInputIsInvalid)
{
    const QByteArray good = exportBundle("modern.p12", {});
    EXPECT_EQ(errorOf(QByteArray(), "x"), Pkcs12Error::invalid);
    EXPECT_EQ(errorOf(good.left(good.size() / 2), "s3cret"), Pkcs12Error::invalid);
    EXPECT_EQ(errorOf(QByteArray("\x1f\x00", 2), "x"), Pkcs12Error::invalid);     // high tag number
    EXPECT_EQ(errorOf(QByteArray("\x04\x80\x00\x00", 4), "x"), Pkcs12Error::invalid); // indefinite primitive
    EXPECT_EQ(errorOf(QByteArray("\x30\x84\xff\xff\xff\xff", 6), "x"), Pkcs12Error::invalid);
    EXPECT_EQ(errorOf(read("leaf.crt"), "x"), Pkcs12Error::invalid);
    EXPECT_STREQ(Pkcs12Exception(Pkcs12Error::wrongPassword).what(), "Pkcs12Exception(wrongPassword)");
}

TEST_F(Pkcs12Fixture, ReEncodedBundleIsReadableByOpenssl)
{
    const auto decoded = decodePkcs12(exportBundle("modern.p12", {}), "s3cret");
    const auto bundle = buildCompatPkcs12(decoded.chainPem, decoded.keyPem);
    EXPECT_EQ(bundle.password.size(), 24);
    EXPECT_TRUE(QRegularExpression("^[A-Za-z0-9_-]{24}$").match(bundle.password).hasMatch());

    QFile out(path("compat.p12"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bundle.der);
    out.close();
    int code = -1;
    const QString info = ssl({"pkcs12", "-info", "-in", path("compat.p12"), "-passin", "pass:" + bundle.password,
                              "-nodes"},
                             &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(info.count("BEGIN CERTIFICATE"), 2);
    EXPECT_EQ(info.count("BEGIN PRIVATE KEY"), 1);

    // And our own reader gives back the same identity.
    const auto again = decodePkcs12(bundle.der, bundle.password);
    EXPECT_EQ(again.chainPem, decoded.chainPem);
    EXPECT_EQ(again.keyPem, decoded.keyPem);
    EXPECT_EQ(errorOf(bundle.der, "not-the-password"), Pkcs12Error::wrongPassword);
}

TEST_F(Pkcs12Fixture, BuildRefusesMissingOrAmbiguousKeys)
{
    const QString chain = QString::fromUtf8(read("leaf.crt"));
    const QString key = QString::fromUtf8(read("leaf.key"));
    EXPECT_THROW(buildCompatPkcs12(QString(), key), std::runtime_error);
    EXPECT_THROW(buildCompatPkcs12(chain, key + key), std::runtime_error);
    EXPECT_THROW(buildCompatPkcs12(chain, QString(key).replace("PRIVATE KEY", "EC PRIVATE KEY")), std::runtime_error);
}

TEST(Pkcs12Der, WriterPrimitivesAndPem)
{
    EXPECT_EQ(pkcs12DerInt(2048), QByteArray("\x02\x02\x08\x00", 4));
    EXPECT_EQ(pkcs12DerInt(128), QByteArray("\x02\x02\x00\x80", 4));
    EXPECT_EQ(pkcs12DerInt(0), QByteArray("\x02\x01\x00", 3));
    EXPECT_EQ(pkcs12DerOctets(QByteArray(200, 'a')).left(3), QByteArray("\x04\x81\xc8", 3));

    const QString pem = pemEncode("CERTIFICATE", QByteArray(96, 'x')); // Base64 of exactly 128 characters
    const auto lines = pem.split('\n');
    EXPECT_TRUE(pem.endsWith("-----END CERTIFICATE-----\n"));
    EXPECT_EQ(lines.size(), 5); // BEGIN, 64, 64, END, ""
    for (const auto& line : lines)
        EXPECT_LE(line.size(), 64);
    EXPECT_EQ(pemBlocks(pem, "CERTIFICATE").value(0), QByteArray(96, 'x'));
}

TEST_F(Pkcs12Fixture, TotalDerivationWorkIsBoundedAcrossTheMacAndEveryBag)
{
    // Two encrypted bags and the MAC at 2048 iterations each: about 6,000 iterations of work.
    for (const char* form : {"modern.p12", "legacy.p12"}) {
        const QByteArray bundle = exportBundle(form, QString(form) == "legacy.p12" ? QStringList{"-legacy"} : QStringList{});
        EXPECT_NO_THROW(decodePkcs12(bundle, "s3cret", 20000)) << form;
        // Each part alone fits the budget; together they do not.
        try {
            decodePkcs12(bundle, "s3cret", 4096);
            ADD_FAILURE() << form << " decoded over its budget";
        } catch (const Pkcs12Exception& e) {
            EXPECT_EQ(e.error(), Pkcs12Error::tooExpensive) << form;
        }
    }
    EXPECT_GE(kPkcs12IterationBudget, 3u * 10'000'000u);
}
