#[derive(Stepforge)]
struct Seed<'a, T: Clone> {
    name_0: u8,
    name_1: String,
    #[builder(default)]
    name_2: Vec<T>,
    #[builder(setter(into))]
    name_3: Option<&'a str>,
    name_4: bool,
    name_5: [u8; 4],
    name_6: (u16, u32),
    #[builder(default)]
    name_7: T,
    name_8: u8,
    name_9: String,
    #[builder(setter(into))]
    name_10: Vec<T>,
    name_11: Option<&'a str>,
    #[builder(default)]
    name_12: bool,
    name_13: [u8; 4],
    name_14: (u16, u32),
    name_15: T,
    name_16: u8,
    #[builder(default)]
    name_17: String,
    name_18: Vec<T>,
    name_19: Option<&'a str>,
    name_20: bool,
    name_21: [u8; 4],
    #[builder(default)]
    name_22: (u16, u32),
    name_23: T,
    #[builder(setter(into))]
    name_24: u8,
    name_25: String,
    name_26: Vec<T>,
    #[builder(default)]
    name_27: Option<&'a str>,
}
