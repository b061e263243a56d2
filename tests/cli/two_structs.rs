use stepforge::Stepforge;

#[derive(Debug, Clone)]
pub struct Plain {
    a: u8,
}

#[derive(Stepforge)]
pub struct Built {
    a: Plain,
}
