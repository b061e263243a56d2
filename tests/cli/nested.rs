//! Derives found at every depth and under every path, in source order.
use stepforge::Stepforge;

#[derive(Stepforge)]
struct First {
    a: u8,
}

#[derive(Debug)]
struct Plain {
    b: u8,
}

mod outer {
    pub mod inner {
        /// Documented.
        #[derive(Debug)]
        #[derive(Clone, stepforge::Stepforge)]
        pub(crate) struct InMod<T> where T: Clone {
            pub t: T,
        }
    }

    pub fn make() -> u8 {
        #[derive(::stepforge::Stepforge)]
        struct InFn {
            c: u8,
        }
        InFn::builder().c(3).build().c
    }
}

#[derive(Debug, Stepforge)]
struct Last {
    d: Plain,
}
