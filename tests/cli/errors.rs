//! Items the derive rejects, around one it accepts.
use stepforge::Stepforge;

/// Doc comment ahead of the derive.
#[derive(Debug, Stepforge)]
pub enum Choice {
    A,
    B,
}

#[derive(Stepforge)]
struct Fine {
    x: i32,
}

/* ü */ #[derive(Stepforge)] struct Tuple(u8);

mod inner {
	#[derive(::stepforge::Stepforge)] union U { a: u8 }
}

#[derive(Stepforge)]
struct Conflict {
    #[builder(setter(strip_option, strip_bool))]
    v: Option<bool>,
}

// What the derive reports at its call site is shown at the derive's path.
#[derive(Debug, stepforge::Stepforge)]
struct CallSite {
    #[builder(default_code = "\"x")]
    e: u8,
}
