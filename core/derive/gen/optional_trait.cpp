// The optional-value helper trait that lets `build()` take a set value or
// a default without knowing which it has.
#include "derive/model/struct_info.h"
#include "syntax/print.h"
#include "syntax/quote.h"

namespace stepforge {

using namespace syntax;

Status StructInfo::conversion_helper_impl(Output& out) const {
    static const Template tpl(R"(
        #[doc(hidden)]
        #[allow(dead_code, non_camel_case_types, non_snake_case)]
        pub trait #helper_trait<T> {
            fn into_value<F: FnOnce() -> T>(self, default: F) -> T;
        }
        impl<T> #helper_trait<T> for () {
            fn into_value<F: FnOnce() -> T>(self, default: F) -> T {
                default()
            }
        }
        impl<T> #helper_trait<T> for (T,) {
            fn into_value<F: FnOnce() -> T>(self, _: F) -> T {
                self.0
            }
        }
    )");
    tpl.render(out, {{"helper_trait", to_tokens(helper_trait_name)}});
    return ok();
}

}  // namespace stepforge
