// A record's fields listed once, by name, with how to read each as a value
// and how to set it from text. One table per record serves every place that
// names fields: setting them by name (the command line's encode), listing
// those that differ from a default as "Field=value" lines (the options dry
// run, the effects), and writing a record out as JSON (probe).
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <variant>
#include <vector>

namespace fw::engine {

using TFieldValue = std::variant<bool, int64_t, double, QString>;

template <typename R>
struct TField {
    const char* Name;
    std::function<TFieldValue(const R&)> Get;
    std::function<bool(R&, const QString&)> Set;  // empty: the field is read only
};

// How a value reads as text: numbers in decimal, texts as they are, flags as
// "true"/"false" (or "1"/"0" with boolsAsNumbers).
inline QString FieldText(const TFieldValue& v, bool boolsAsNumbers = false) {
    if (const bool* b = std::get_if<bool>(&v))
        return boolsAsNumbers ? QString(*b ? "1" : "0") : QString(*b ? "true" : "false");
    if (const int64_t* i = std::get_if<int64_t>(&v)) return QString::number(*i);
    if (const double* d = std::get_if<double>(&v)) return QString::number(*d);
    return std::get<QString>(v);
}

namespace detail {
inline bool ParseInt(const QString& text, int64_t* out) {
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    if (ok) *out = v;
    return ok;
}
inline bool ParseBool(const QString& text, bool* out) {
    const QString t = text.trimmed().toLower();
    if (t == "1" || t == "true" || t == "yes")
        *out = true;
    else if (t == "0" || t == "false" || t == "no")
        *out = false;
    else
        return false;
    return true;
}
template <typename T>
TFieldValue ValueOf(const T& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v;
    else if constexpr (std::is_integral_v<T>)
        return int64_t(v);
    else if constexpr (std::is_floating_point_v<T>)
        return double(v);
    else
        return QString(v);
}
template <typename T>
bool SetFrom(const QString& text, T* out) {
    if constexpr (std::is_same_v<T, bool>) {
        return ParseBool(text, out);
    } else if constexpr (std::is_integral_v<T>) {
        int64_t v = 0;
        if (!ParseInt(text, &v) || v < int64_t(std::numeric_limits<T>::min()) ||
            (v > 0 && uint64_t(v) > uint64_t(std::numeric_limits<T>::max())))
            return false;
        *out = T(v);
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        bool ok = false;
        const double v = text.trimmed().toDouble(&ok);
        if (ok) *out = T(v);
        return ok;
    } else {
        *out = text;
        return true;
    }
}
}  // namespace detail

// A field held by a member of the record.
template <typename R, typename T>
TField<R> Field(const char* name, T R::*member) {
    return {name, [member](const R& r) { return detail::ValueOf(r.*member); },
            [member](R& r, const QString& text) { return detail::SetFrom(text, &(r.*member)); }};
}
// A field held by a member of a member ("Metadata.Title", "Font.Name").
template <typename R, typename M, typename T>
TField<R> Field(const char* name, M R::*outer, T M::*inner) {
    return {name, [outer, inner](const R& r) { return detail::ValueOf(r.*outer.*inner); },
            [outer, inner](R& r, const QString& text) {
                return detail::SetFrom(text, &(r.*outer.*inner));
            }};
}

template <typename R>
class TFieldTable {
  public:
    TFieldTable(std::initializer_list<TField<R>> fields) : fields_(fields) {}

    const std::vector<TField<R>>& Fields() const { return fields_; }
    QStringList Names() const {
        QStringList n;
        for (const TField<R>& f : fields_) n << QString::fromLatin1(f.Name);
        return n;
    }
    // False with *error when the field does not exist, cannot be set or the
    // text does not fit its type.
    bool Set(R& record, const QString& name, const QString& value, QString* error) const {
        for (const TField<R>& f : fields_) {
            if (name != QLatin1String(f.Name)) continue;
            if (f.Set && f.Set(record, value)) return true;
            if (error) *error = QString("bad value '%1' for field %2").arg(value, name);
            return false;
        }
        if (error) *error = QString("unknown field '%1'").arg(name);
        return false;
    }
    // "Name=value" for every field whose value differs from base's, prefixed.
    QStringList Changed(const R& record, const R& base, const QString& prefix = {},
                        bool boolsAsNumbers = false) const {
        QStringList lines;
        for (const TField<R>& f : fields_) {
            const TFieldValue v = f.Get(record);
            if (v != f.Get(base))
                lines << prefix + QLatin1String(f.Name) + "=" + FieldText(v, boolsAsNumbers);
        }
        return lines;
    }
    QJsonObject Json(const R& record) const {
        QJsonObject o;
        for (const TField<R>& f : fields_) {
            const TFieldValue v = f.Get(record);
            if (const bool* b = std::get_if<bool>(&v))
                o.insert(QLatin1String(f.Name), *b);
            else if (const int64_t* i = std::get_if<int64_t>(&v))
                o.insert(QLatin1String(f.Name), qint64(*i));
            else if (const double* d = std::get_if<double>(&v))
                o.insert(QLatin1String(f.Name), *d);
            else
                o.insert(QLatin1String(f.Name), std::get<QString>(v));
        }
        return o;
    }

  private:
    std::vector<TField<R>> fields_;
};

}  // namespace fw::engine
